"""What the live IP Helper reports inside a namespace lab equals what the
peers say: `ip -j` for addresses, routes and hardware addresses; the DHCP
client's lease and dnsmasq's lease file for server, WINS servers and times.
Usage: netns_dhcp_test.py PROBE (as root)."""

import concurrent.futures
import ipaddress
import json
import os
import subprocess
import sys
import time
import unittest

import netns_lab
from netns_lab import Lab, primary, used_last
from tcp_connections import counter_tables

PROBE = None
SLACK = 5  # seconds between what two clocks note for one event


def kernel_view(lab, name="eth0"):
    """Addresses with masks, default gateways and hardware address as ip -j
    says, each chain ending with what Linux uses: the first address that
    is not secondary (a lease's, where it is the only one), the gateway
    `ip route get` gives (of its routes, the one of the lowest metric)."""
    link = lab.ip_json("link", "show", "dev", name)[0]
    info = [a for entry in lab.ip_json("-4", "addr", "show", "dev", name) for a in entry.get("addr_info", [])]
    addrs = [[a["local"], str(ipaddress.IPv4Network(f"0.0.0.0/{a['prefixlen']}").netmask)]
             for a in used_last(info, primary(info))]
    routes = [r for r in lab.ip_json("-4", "route", "show", "default", "dev", name) if "gateway" in r]
    gateway = netns_lab.gateway_used(lab.ip_json, name)
    by_it = [i for i, r in enumerate(routes) if r["gateway"] == gateway]
    taken = min(by_it, key=lambda i: routes[i].get("metric", 0)) if by_it else None
    gws = [r["gateway"] for r in used_last(routes, taken)]
    return {"addresses": addrs or [["0.0.0.0", "0.0.0.0"]], "gateways": gws or ["0.0.0.0"],
            "hw": link.get("address", "")}


# Each client in the lab: how it starts, whether its release tells the
# server (networkd and NetworkManager have no release that does), and
# whether it keeps the WINS servers (networkd does not read option 44).
CLIENTS = {
    "dhcpcd": (Lab.start_dhcpcd, True, True),
    "dhcpcd manager": (Lab.start_dhcpcd_manager, True, True),
    "dhclient": (Lab.start_dhclient, True, True),
    "systemd-networkd": (Lab.start_networkd, False, False),
    "NetworkManager": (Lab.start_networkmanager, False, True),
}
CLIENT_PROGRAMS = {"dhcpcd": "dhcpcd", "dhcpcd manager": "dhcpcd", "dhclient": "dhclient",
                   "systemd-networkd": "systemd-networkd", "NetworkManager": "NetworkManager"}
# How long each client tries for a lease before it gives up, which bounds a
# request's wait: dhcpcd's and dhclient's default timeouts, NetworkManager's
# ipv4.dhcp-timeout; networkd has none of its own, and is waited for a
# minute, the most any request is.
CLIENT_SECONDS = {"dhcpcd": 30, "dhcpcd manager": 30, "dhclient": 60, "systemd-networkd": 60, "NetworkManager": 45}
RELEASED = {"dhcp": 1, "addresses": [["0.0.0.0", "0.0.0.0"]], "server": "", "wins": ["", ""],
            "obtained": 0, "expires": 0}
LEASE_FIELDS = ("dhcp", "addresses", "gateways", "server", "wins", "obtained", "expires")


def leased(session):
    return (a := session.adapter()) and a["dhcp"] and a["server"] and a


def addressed(session):
    """eth0 with a DHCP address, whatever its client tells of the lease."""
    return (a := session.adapter()) and a["dhcp"] and a["addresses"][0][0] != "0.0.0.0" and a


class ClientLab(unittest.TestCase):
    """A lab with the named client holding eth0's lease, and a probe that
    stays open on it."""

    def start(self, client, **lab):
        start, self.server_told, self.keeps_wins = CLIENTS[client]
        self.lab = Lab(PROBE, **lab)
        self.addCleanup(self.lab.close)
        start(self.lab)
        self.session = self.lab.session()
        self.addCleanup(self.session.close)
        a = self.lab.wait_for(lambda: leased(self.session))
        self.assertTrue(a, f"{client}: no DHCP lease reported")
        return a

    def assert_peers_agree(self, a, client):
        """The adapter is what ip -j, dnsmasq's lease file and the client
        itself say."""
        lab = self.lab
        self.assertEqual({k: a[k] for k in ("addresses", "gateways", "hw")}, kernel_view(lab))
        self.assertEqual(a["server"], netns_lab.SERVER)
        self.assertEqual(a["wins"], netns_lab.WINS if self.keeps_wins else ["", ""])
        [lease] = lab.dnsmasq_leases()
        self.assertEqual(lease[2], a["addresses"][0][0])
        expiry = int(lease[0])
        self.assertLessEqual(abs(a["expires"] - expiry), SLACK)
        self.assertEqual(a["expires"] - a["obtained"], netns_lab.LEASE_SECONDS)
        if client == "systemd-networkd":
            self.assertIn(f"Address: {a['addresses'][0][0]} (DHCP4 via {netns_lab.SERVER})", lab.networkctl_status())
        if client == "NetworkManager":
            options = lab.nmcli_dhcp4()
            self.assertEqual((options["ip_address"], options["dhcp_server_identifier"], options["netbios_name_servers"]),
                             (a["addresses"][0][0], a["server"], " ".join(a["wins"])))
            self.assertEqual((int(options["expiry"]), int(options["dhcp_lease_time"])),
                             (a["expires"], netns_lab.LEASE_SECONDS))


class ReleaseThenRenew(ClientLab):
    """Renew renews in place; Release ends the lease (and tells the server
    where the client can); Renew then gets a lease from the same client."""

    def cycle(self, client):
        a = self.start(client)
        lab, session = self.lab, self.session
        self.assert_peers_agree(a, client)
        index = lab.ip_json("link", "show", "dev", "eth0")[0]["ifindex"]

        time.sleep(2)
        if client == "NetworkManager":
            # NetworkManager has no renewal in place: Renew of a held lease
            # is refused, and nothing is asked of it.
            options = lab.nmcli_dhcp4()
            self.assertEqual(session.ask("renew eth0"), {
                "index": index, "lookup": 0, "result": 50,
                "notice": "NetworkManager cannot renew a held lease; use Release, then Renew"})
            renewed = session.adapter()
            self.assertEqual(renewed, a)
            self.assertEqual(lab.nmcli_dhcp4(), options)
        else:
            self.assertEqual(session.ask("renew eth0"), {"index": index, "lookup": 0, "result": 0, "notice": ""})
            # The program looks at the adapter right after the call.
            renewed = session.adapter()
            self.assertGreater(renewed["obtained"], a["obtained"], "renew did not move the lease forward")
            self.assertEqual(renewed["addresses"], a["addresses"], "renewed in place")
        self.assert_peers_agree(renewed, client)

        self.assertEqual(session.ask("release eth0")["result"], 0)
        released = session.adapter()
        self.assertEqual({k: released[k] for k in RELEASED}, RELEASED, "a DHCP client still manages the adapter")
        if self.server_told:
            self.assertTrue(lab.wait_for(lambda: lab.dnsmasq_leases() == [], 5), lab.dnsmasq_leases())
        # A run that did not see the release knows it too (dhcpcd's and
        # dhclient's own processes have ended, NetworkManager's device is
        # disconnected): it is remembered for the user and the namespace.
        self.assertEqual({k: lab.adapter()[k] for k in RELEASED}, RELEASED, "the release was not remembered")
        return index, renewed

    def again(self, index, renewed, client):
        """Renew after the release, asked by a run that did not make it: what
        the release left gets the lease again."""
        time.sleep(2)
        session = self.lab.session()
        self.addCleanup(session.close)
        self.assertEqual(session.ask("renew eth0"), {"index": index, "lookup": 0, "result": 0, "notice": ""})
        back = session.adapter()
        self.assertGreater(back["obtained"], renewed["obtained"], "no new lease after the release")
        self.assert_peers_agree(back, client)
        return back

    def test_dhcpcd(self):
        self.again(*self.cycle("dhcpcd"), "dhcpcd")

    def test_dhclient(self):
        self.again(*self.cycle("dhclient"), "dhclient")

    def test_networkd(self):
        self.again(*self.cycle("systemd-networkd"), "systemd-networkd")

    def test_networkmanager(self):
        self.again(*self.cycle("NetworkManager"), "NetworkManager")

    def test_dhcpcd_manager(self):
        index, renewed = self.cycle("dhcpcd manager")
        back = self.again(index, renewed, "dhcpcd manager")
        # Three requests on its control socket, and the manager still
        # serves: a fourth renews in place, and dhcpcd's own command line
        # is answered.
        time.sleep(2)
        self.assertEqual(self.session.ask("renew eth0")["result"], 0)
        self.assertGreater(self.session.adapter()["obtained"], back["obtained"])
        dump = self.lab.inside("timeout", "10", "dhcpcd", "-4", "-U", "eth0").stdout
        self.assertIn(f"ip_address={back['addresses'][0][0]}", dump.splitlines())


class DhcpcdManager(ClientLab):
    """A dhcpcd manager serves every interface: requests for one leave the
    others as they are, and leave the manager serving later requests."""

    def test_requests_for_one_interface_leave_the_other_alone(self):
        self.start("dhcpcd manager", second_link=True)
        lab, session = self.lab, self.session

        def second():
            """eth1's lease file (its inode and time to the nanosecond), its
            address and dnsmasq's record of it."""
            written = lab.inside("stat", "-c", "%i %.9Y", "/var/lib/dhcpcd/eth1.lease", check=False).stdout
            held = [l for l in lab.dnsmasq_leases() if l[2].startswith("198.18.1.")]
            return written, kernel_view(lab, "eth1")["addresses"], held

        before = lab.wait_for(lambda: (x := second()) and x[0] and x[2] and x)
        self.assertTrue(before, "the manager got no lease on eth1")
        self.assertTrue(before[1][0][0].startswith("198.18.1."), before)
        a = session.adapter()
        time.sleep(2)
        self.assertEqual(session.ask("renew eth0")["result"], 0)
        renewed = session.adapter()
        self.assertGreater(renewed["obtained"], a["obtained"])
        self.assertEqual(session.ask("release eth0")["result"], 0)
        self.assertEqual(session.adapter()["addresses"], RELEASED["addresses"])
        # Lease times are whole seconds: a new lease must be told from the
        # one renewed just before.
        time.sleep(2)
        self.assertEqual(session.ask("renew eth0")["result"], 0)
        self.assertGreater(session.adapter()["obtained"], renewed["obtained"])
        self.assertEqual(second(), before)

    def test_a_look_without_lease_leaves_it_serving(self):
        # A user who looks while the manager has no lease to tell (its link
        # down, the lease file left) must not leave it refusing root's
        # requests: with privilege separation it lets a client go only once
        # it has written it a reply.
        self.start("dhcpcd manager")
        lab = self.lab
        lab.inside("ip", "link", "set", "eth0", "down")
        self.assertTrue(lab.wait_for(lambda: kernel_view(lab)["addresses"] == [["0.0.0.0", "0.0.0.0"]], 10))
        lab.inside("test", "-f", "/var/lib/dhcpcd/eth0.lease")
        looked = lab.probe_json("adapters", user="65534")
        self.assertEqual([(a["dhcp"], a["server"]) for a in looked if a["name"] == "eth0"], [(1, "")])
        lab.inside("ip", "link", "set", "eth0", "up")
        a = lab.wait_for(lambda: leased(self.session))
        self.assertTrue(a, "no lease once the link was up again")
        time.sleep(2)
        self.assertEqual(self.session.ask("renew eth0")["result"], 0)
        self.assertGreater(self.session.adapter()["obtained"], a["obtained"])


class RenewWithoutServer(ClientLab):
    """A renewal that reaches no server returns once the client's own time
    has passed, with the lease and the address as they were, tells the user
    so, and leaves nothing running that it started."""

    def check(self, client, result=1460):
        a = self.start(client)
        lab, session = self.lab, self.session
        leases = lab.dnsmasq_leases()
        lab.stop_server()
        started = time.monotonic()
        asked = session.ask("renew eth0")
        took = time.monotonic() - started
        self.assertEqual(asked["result"], result, "a renewal that did not finish is no success")
        if result == 1460:
            self.assertEqual(asked["notice"], f"No DHCP server answered in {CLIENT_SECONDS[client]} s; "
                                              "lease and address unchanged")
            self.assertGreaterEqual(took, CLIENT_SECONDS[client] - 1, "the client was not given its time")
        self.assertLess(took, CLIENT_SECONDS[client] + 10, "the renewal was not bounded by the client's time")
        after = session.adapter()
        self.assertEqual({k: after[k] for k in LEASE_FIELDS}, {k: a[k] for k in LEASE_FIELDS})
        self.assertEqual(kernel_view(lab)["addresses"], a["addresses"])
        self.assertEqual(lab.dnsmasq_leases(), leases)
        self.assertEqual(session.strays(), [])
        # The client still manages the adapter (dhclient as a new process).
        self.assertIn(CLIENT_PROGRAMS[client], netns_lab.programs_in(lab.client_ns).values())

    def test_dhcpcd(self):
        self.check("dhcpcd")

    def test_dhcpcd_manager(self):
        self.check("dhcpcd manager")

    def test_dhclient(self):
        self.check("dhclient")

    def test_networkd(self):
        self.check("systemd-networkd")

    def test_networkmanager(self):
        # Refused: NetworkManager has no renewal in place.
        self.check("NetworkManager", result=50)


class AsAnyUser(ClientLab):
    """A user without rights sees every field the client lets users read,
    the same as root, with times that stay from one look to the next.
    Renew and Release are asked of the client, which refuses by its own
    rules, changes nothing, and the notice says so."""

    # What each client answers nobody: dhcpcd its command line's refusal
    # or its root-only socket, dhclient its rule (root runs it), networkd
    # its polkit (renew) and the kernel (the link down); NetworkManager,
    # with auth-polkit=false here, lets every user disconnect (which the
    # lease-life labs go through), and renews no held lease for anyone.
    REFUSED = {
        "dhcpcd": ("dhcpcd lets only root renew; run Pelmora with sudo",
                   "dhcpcd lets only root release; run Pelmora with sudo"),
        "dhcpcd manager": ("dhcpcd lets only root renew; run Pelmora with sudo",
                           "dhcpcd lets only root release; run Pelmora with sudo"),
        "dhclient": ("dhclient lets only root renew; run Pelmora with sudo",
                     "dhclient lets only root release; run Pelmora with sudo"),
        "systemd-networkd": ("systemd-networkd does not let this user renew; run Pelmora with sudo",
                             "systemd-networkd lets only root release; run Pelmora with sudo"),
    }

    def check(self, client):
        root = self.start(client)
        nobody = self.lab.session(user="65534")
        self.addCleanup(nobody.close)
        for _ in range(3):
            self.assertEqual(nobody.adapter(), root)
            time.sleep(0.6)
        if client == "NetworkManager":
            self.assertEqual(nobody.ask("renew eth0")["notice"],
                             "NetworkManager cannot renew a held lease; use Release, then Renew")
        else:
            for request, notice in zip(("renew eth0", "release eth0"), self.REFUSED[client]):
                asked = nobody.ask(request)
                self.assertEqual((asked["result"], asked["notice"]), (5, notice), request)
        self.assertEqual(self.session.adapter(), root)

    def test_dhcpcd(self):
        self.check("dhcpcd")

    def test_dhcpcd_manager(self):
        self.check("dhcpcd manager")

    def test_dhclient(self):
        self.check("dhclient")

    def test_networkd(self):
        self.check("systemd-networkd")

    def test_networkmanager(self):
        self.check("NetworkManager")


class WithoutTimes(unittest.TestCase):
    """udhcpc and ConnMan, which keep no record of a lease's times: what
    root and another user are told of their requests."""

    def lab(self, start):
        lab = Lab(PROBE)
        self.addCleanup(lab.close)
        start(lab)
        root, nobody = lab.session(), lab.session(user="65534")
        self.addCleanup(root.close)
        self.addCleanup(nobody.close)
        self.assertTrue(lab.wait_for(lambda: addressed(root)), "no DHCP address reported")
        return lab, root, nobody

    def test_udhcpc(self):
        lab, root, nobody = self.lab(Lab.start_udhcpc)
        # Another user tells root's udhcpc by what any user may read of it,
        # and the kernel refuses that user its signals.
        self.assertTrue(addressed(nobody), "another user does not see udhcpc's adapter as a DHCP one")
        for request in ("renew", "release"):
            asked = nobody.ask(f"{request} eth0")
            self.assertEqual((asked["result"], asked["notice"]),
                             (5, f"udhcpc lets only root {request}; run Pelmora with sudo"))
        self.assertTrue(addressed(root), "another user's refused release ended the lease")
        # Its renewal shows nothing to wait for: the call returns once
        # udhcpc has the signal, and udhcpc renews.
        told = len(lab.udhcpc_events())
        started = time.monotonic()
        self.assertEqual(root.ask("renew eth0"), {"index": addressed(root)["index"], "lookup": 0, "result": 0,
                                                  "notice": ""})
        self.assertLess(time.monotonic() - started, 5, "a renewal that cannot be seen was waited for")
        self.assertTrue(lab.wait_for(lambda: any(e["event"] == "renew" for e in lab.udhcpc_events()[told:]), 10),
                        "udhcpc did not renew")
        self.assertEqual(root.ask("release eth0")["notice"], "")
        self.assertEqual(kernel_view(lab)["addresses"], [["0.0.0.0", "0.0.0.0"]])
        self.assertEqual(root.ask("renew eth0")["notice"], "")
        self.assertTrue(addressed(root), "no lease after the release")

    def test_connman(self):
        lab, root, nobody = self.lab(Lab.start_connman)
        # No renewal in place, for anyone; with no polkit in the lab,
        # ConnMan lets every user disconnect and connect.
        asked = nobody.ask("renew eth0")
        self.assertEqual((asked["result"], asked["notice"]),
                         (50, "ConnMan cannot renew a held lease; use Release, then Renew"))
        self.assertEqual((nobody.ask("release eth0")["notice"]), "")
        self.assertEqual(kernel_view(lab)["addresses"], [["0.0.0.0", "0.0.0.0"]])
        asked = nobody.ask("renew eth0")
        self.assertEqual((asked["result"], asked["notice"]), (0, ""))
        self.assertTrue(addressed(root), "no lease after the release")


class AfterRelease(unittest.TestCase):
    """A Renew after root's Release, with each client in a lab of its own,
    all side by side (the waits are the clients' own, up to a minute):
    with the server gone, no lease comes in the client's own time and the
    user is told that the client goes on asking; asked by another user,
    the client refuses by its own rules, or gives the lease back where
    they let that user."""

    # How each client starts, and what runs of it (its program).
    STARTS = {
        "dhcpcd": (Lab.start_dhcpcd, "dhcpcd"),
        "dhcpcd manager": (Lab.start_dhcpcd_manager, "dhcpcd"),
        "dhclient": (Lab.start_dhclient, "dhclient"),
        "systemd-networkd": (Lab.start_networkd, "systemd-networkd"),
        "NetworkManager": (Lab.start_networkmanager, "NetworkManager"),
        "udhcpc": (Lab.start_udhcpc, "busybox"),
        "ConnMan": (Lab.start_connman, "connmand"),
    }
    # udhcpc's bound is its default 3 discovers 3 s apart; ConnMan sets
    # none, and is waited for a minute.
    SECONDS = {**CLIENT_SECONDS, "udhcpc": 9, "ConnMan": 60}

    def side_by_side(self, case, clients=tuple(STARTS)):
        """case(client, lab, root session) in a lab for each client, all at
        once; each client's failure told as a subtest of its own."""
        def one(client):
            lab = Lab(PROBE)
            try:
                self.STARTS[client][0](lab)
                root = lab.session()
                try:
                    if not lab.wait_for(lambda: addressed(root), 30):
                        raise AssertionError(f"{client}: no DHCP address reported")
                    case(client, lab, root)
                finally:
                    root.close()
            finally:
                lab.close()

        with concurrent.futures.ThreadPoolExecutor(len(clients)) as pool:
            ran = {client: pool.submit(one, client) for client in clients}
        for client, future in ran.items():
            with self.subTest(client=client):
                error = future.exception()
                if error:
                    raise error

    def released(self, lab, root):
        asked = root.ask("release eth0")
        self.assertEqual((asked["result"], asked["notice"]), (0, ""))
        self.assertEqual(kernel_view(lab)["addresses"], RELEASED["addresses"])

    def test_no_server_answers_and_the_client_goes_on_asking(self):
        def case(client, lab, root):
            self.released(lab, root)
            lab.stop_server()
            started = time.monotonic()
            asked = root.ask("renew eth0")
            took = time.monotonic() - started
            seconds = self.SECONDS[client]
            self.assertEqual((asked["result"], asked["notice"]),
                             (1460, f"No DHCP server answered in {seconds} s; {client.split()[0]} goes on asking"))
            self.assertGreaterEqual(took, seconds - 1, "the client was not given its time")
            self.assertLess(took, seconds + 10, "the renewal was not bounded by the client's time")
            # No lease's address (ConnMan gives itself a link-local one
            # while it asks).
            leased_net = ipaddress.IPv4Network(f"{netns_lab.SERVER}/24", strict=False)
            self.assertEqual([a for a, _ in kernel_view(lab)["addresses"] if ipaddress.IPv4Address(a) in leased_net],
                             [])
            self.assertEqual(root.strays(), [])
            # What the notice says: the client still runs, and asks.
            self.assertIn(self.STARTS[client][1], netns_lab.programs_in(lab.client_ns).values())

        self.side_by_side(case)

    # What another user's Renew after root's Release tells: (result,
    # notice), the client's refusal, or (0, "") where it lets that user
    # (ConnMan without polkit) and the lease is back. A release is
    # remembered for the user who made it: a dhcpcd of eth0's own and
    # dhclient end with it, and a NetworkManager device it disconnected has
    # no active connection to say DHCP, so to another user no client
    # manages the adapter any more.
    NO_CLIENT = (50, "No DHCP client manages this adapter: there is no lease to renew")
    BY_ANOTHER_USER = {
        "dhcpcd": NO_CLIENT,
        "dhcpcd manager": (5, "dhcpcd lets only root renew; run Pelmora with sudo"),
        "dhclient": NO_CLIENT,
        "systemd-networkd": (5, "systemd-networkd lets only root renew; run Pelmora with sudo"),
        "NetworkManager": NO_CLIENT,
        "udhcpc": (5, "udhcpc lets only root renew; run Pelmora with sudo"),
        "ConnMan": (0, ""),
    }
    def test_another_user_renews_what_root_released(self):
        def case(client, lab, root):
            self.released(lab, root)
            nobody = lab.session(user="65534")
            try:
                asked = nobody.ask("renew eth0")
                told = self.BY_ANOTHER_USER[client]
                self.assertEqual((asked["result"], asked["notice"]), told)
                if told[1]:
                    self.assertEqual(kernel_view(lab)["addresses"], RELEASED["addresses"])
                else:
                    self.assertTrue(addressed(nobody), "no lease after the Renew")
            finally:
                nobody.close()

        self.side_by_side(case)


class DhclientOfTwoLinks(unittest.TestCase):
    def test_release_of_one_link_is_left_to_dhclient(self):
        # One dhclient serving eth0 and eth1: its release would end both
        # leases, so Pelmora asks it nothing and says so.
        lab = Lab(PROBE, second_link=True)
        self.addCleanup(lab.close)
        lab.inside("dhclient", "-1", "-sf", f"{netns_lab.HERE}/dhclient-address-only", "-cf", "/dev/null",
                   "-lf", "/var/lib/dhcp/dhclient.leases", "-pf", "/run/dhclient.pid", "eth0", "eth1")
        session = lab.session()
        self.addCleanup(session.close)
        self.assertTrue(lab.wait_for(lambda: leased(session)), "no DHCP lease reported on eth0")
        before = {name: kernel_view(lab, name)["addresses"] for name in ("eth0", "eth1")}
        self.assertTrue(before["eth1"][0][0].startswith("198.18.1."), before)
        asked = session.ask("release eth0")
        self.assertEqual((asked["result"], asked["notice"]),
                         (50, "dhclient cannot release this adapter; use its own tools"))
        self.assertEqual({name: kernel_view(lab, name)["addresses"] for name in ("eth0", "eth1")}, before)
        self.assertEqual(len(lab.dnsmasq_leases()), 2)


class NetworkManagersPolicy(unittest.TestCase):
    """NetworkManager decides who may ask: with auth-polkit=false every user
    releases and gets a lease again; with root-only another user is refused
    and told so, and root is not."""

    def lab(self, auth_polkit):
        lab = Lab(PROBE)
        self.addCleanup(lab.close)
        lab.start_networkmanager(auth_polkit=auth_polkit)
        session = lab.session(user="65534")
        self.addCleanup(session.close)
        self.assertTrue(lab.wait_for(lambda: leased(session)), "no DHCP lease reported")
        return lab, session

    def test_every_user_where_its_policy_lets(self):
        lab, nobody = self.lab("false")
        asked = nobody.ask("release eth0")
        self.assertEqual((asked["result"], asked["notice"]), (0, ""))
        self.assertEqual(kernel_view(lab)["addresses"], [["0.0.0.0", "0.0.0.0"]])
        asked = nobody.ask("renew eth0")
        self.assertEqual((asked["result"], asked["notice"]), (0, ""))
        self.assertTrue(leased(nobody))

    def test_root_only(self):
        lab, nobody = self.lab("root-only")
        before = nobody.adapter()
        asked = nobody.ask("release eth0")
        self.assertEqual((asked["result"], asked["notice"]),
                         (5, "NetworkManager does not let this user release; run Pelmora with sudo"))
        self.assertEqual(nobody.adapter(), before)
        root = lab.session()
        self.addCleanup(root.close)
        self.assertEqual(root.ask("release eth0"), {"index": before["index"], "lookup": 0, "result": 0, "notice": ""})


class StaticLinks(unittest.TestCase):
    """A second link with two static addresses and the default route, a link
    without any address, an alias in the description; no client at all."""

    def test_static_and_empty_links(self):
        lab = Lab(PROBE)
        try:
            lab.inside("ip", "link", "add", "name", "st0", "type", "veth", "peer", "name", "st1")
            for n in ("st0", "st1"):
                lab.inside("ip", "link", "set", n, "up")
            lab.inside("ip", "addr", "add", "198.19.1.10/24", "dev", "st0")
            lab.inside("ip", "addr", "add", "198.19.2.10/25", "dev", "st0")
            lab.inside("ip", "route", "add", "default", "via", "198.19.1.1", "dev", "st0")
            lab.inside("ip", "link", "set", "st1", "alias", "Bench link B")
            adapters = lab.probe_json("adapters")
            # The default route's link first, the others in index order.
            by_index = sorted((l["ifindex"], l["ifname"]) for l in lab.ip_json("link", "show") if l["ifname"] != "lo")
            self.assertEqual([a["name"] for a in adapters], ["st0"] + [n for _, n in by_index if n != "st0"])
            by_name = {a["name"]: a for a in adapters}
            for name in ("st0", "st1", "eth0"):
                a = by_name[name]
                self.assertEqual({k: a[k] for k in ("addresses", "gateways", "hw")}, kernel_view(lab, name), name)
                self.assertEqual((a["dhcp"], a["server"], a["obtained"], a["expires"]), (0, "", 0, 0), name)
            # The first primary, which Linux uses, last: the panel shows it.
            self.assertEqual(by_name["st0"]["addresses"], [["198.19.2.10", "255.255.255.128"], ["198.19.1.10", "255.255.255.0"]])
            self.assertEqual(by_name["st1"]["description"], "st1: Bench link B")
            self.assertEqual(by_name["st0"]["description"], "st0")
            self.assertTrue(all(a["type"] == 6 for a in adapters))
            # No client holds these links: renew and release are refused,
            # for every user alike, and the notice says why.
            for user in (None, "65534"):
                for request in ("renew", "release"):
                    asked = lab.probe_json(request, "st0", user=user)
                    self.assertEqual((asked["result"], asked["notice"]), (50, "No DHCP client manages this adapter: "
                                                                             f"there is no lease to {request}"))
        finally:
            lab.close()

    def test_a_lifetime_alone_is_no_lease(self):
        # An address set by hand to expire, with no DHCP client behind it.
        lab = Lab(PROBE)
        try:
            lab.inside("ip", "addr", "add", "198.18.0.77/24", "dev", "eth0", "valid_lft", "600", "preferred_lft", "600")
            a = lab.adapter()
            self.assertEqual((a["addresses"], a["dhcp"], a["server"], a["obtained"], a["expires"]),
                             ([["198.18.0.77", "255.255.255.0"]], 0, "", 0, 0))
            self.assertEqual(lab.probe_json("renew", "eth0")["result"], 50)
        finally:
            lab.close()


class NoAdapters(unittest.TestCase):
    def test_only_loopback(self):
        # A namespace of this test's own with nothing but loopback in it.
        empty = netns_lab.run("unshare", "-n", PROBE, "adapters")
        self.assertEqual(json.loads(empty.stdout), {"error": 232})
        table = json.loads(netns_lab.run("unshare", "-n", PROBE, "renew", "eth0").stdout)
        self.assertEqual((table["index"], table["lookup"], table["result"]), (0xFFFFFFFF, 2, None))


class SpecialFiles(unittest.TestCase):
    """A FIFO, a device node, a link to /dev/zero and a huge file in each
    place the IP Helper reads: every query still answers at once, and what
    the special file stands in for is simply not there."""

    ANSWER = 10  # seconds; a read that waited on a FIFO would wait for good

    # (kind, shell commands that make it at $1)
    KINDS = [("fifo", 'mkfifo "$1"'), ("device", 'mknod "$1" c 1 5'),
             ("link to /dev/zero", 'ln -s /dev/zero "$1"'), ("huge", 'truncate -s 64G "$1"')]

    def query(self, lab, what):
        try:
            out = lab.inside("timeout", "-s", "KILL", str(self.ANSWER), lab.probe, what)
        except netns_lab.subprocess.CalledProcessError as e:
            self.fail(f"{what} did not answer (exit {e.returncode}): {e.stderr}")
        return json.loads(out.stdout)

    def test_every_place_read(self):
        lab = Lab(PROBE)
        try:
            lab.inside("ip", "addr", "add", "198.18.0.90/24", "dev", "eth0")
            index = lab.ip_json("link", "show", "dev", "eth0")[0]["ifindex"]
            lab.inside("mkdir", "-p", "/run/systemd/netif/leases", "/run/systemd/netif/links", "/var/lib/dhclient")
            # networkd's link state names the .network file it read.
            lab.write_inside(f"/run/systemd/netif/links/{index}", "NETWORK_FILE=/run/lab-special.network\n")
            # Files made in place; folders replaced by the special file; files
            # the lab's mounts cover, which get it bound over them.
            made = ["/var/lib/dhcpcd/eth0.lease", "/var/lib/dhcp/dhclient.eth0.leases",
                    "/var/lib/dhclient/dhclient.leases", f"/run/systemd/netif/leases/{index}",
                    "/run/lab-special.network", "/run/systemd/resolve/resolv.conf"]
            folders = ["/var/lib/dhcpcd", "/var/lib/dhcp", "/run/dhcpcd", "/run/systemd/netif/leases"]
            bound = ["/etc/resolv.conf", "/proc/sys/net/ipv4/ip_forward"]
            for kind, make in self.KINDS:
                for place in made + folders + bound:
                    if place in bound and kind.startswith("link"):
                        continue  # a bind mount follows the link: the device node case
                    with self.subTest(kind=kind, place=place):
                        target = "/run/special" if place in bound else place
                        if place in folders:
                            lab.inside("rmdir", place)
                        lab.inside("sh", "-c", make, "sh", target)
                        if place in bound:
                            lab.inside("mount", "--bind", target, place)
                        try:
                            a = next(x for x in self.query(lab, "adapters") if x["name"] == "eth0")
                            self.assertEqual((a["addresses"], a["dhcp"], a["server"]),
                                             ([["198.18.0.90", "255.255.255.0"]], 0, ""))
                            params = self.query(lab, "params")
                            if place == "/proc/sys/net/ipv4/ip_forward":
                                self.assertEqual(params, {"error": 31})
                            elif place == "/etc/resolv.conf":
                                self.assertEqual(params["dns"], [""])
                            else:
                                self.assertEqual(params["dns"], [netns_lab.SERVER])
                            self.assertEqual(self.query(lab, "stats")["results"], [0, 0, 0, 0])
                        finally:
                            if place in bound:
                                lab.inside("umount", place)
                            lab.inside("rm", "-f", target)
                            if place in folders:
                                lab.inside("mkdir", place)
        finally:
            lab.close()


class HostParameters(unittest.TestCase):
    def test_resolver_and_stub(self):
        lab = Lab(PROBE)
        try:
            lab.write_inside("/etc/resolv.conf", "search lab.example\nnameserver 198.18.0.2\nnameserver 198.18.0.3\n")
            p = lab.probe_json("params")
            self.assertEqual((p["dns"], p["domain"], p["dnsUse"]), (["198.18.0.2", "198.18.0.3"], "lab.example", 1))
            forwarding = lab.inside("cat", "/proc/sys/net/ipv4/ip_forward").stdout.strip()
            self.assertEqual(p["routing"], int(forwarding))
            self.assertEqual(p["nodeType"], 1)
            # Only the local stub of systemd-resolved: its upstream servers.
            lab.write_inside("/etc/resolv.conf", "nameserver 127.0.0.53\n")
            lab.write_inside("/run/systemd/resolve/resolv.conf", "nameserver 198.18.0.3\n")
            self.assertEqual(lab.probe_json("params")["dns"], ["198.18.0.3"])
            # WINS servers from a lease make the node hybrid.
            lab.start_dhcpcd()
            lab.wait_for(lambda: (x := lab.adapter()) and x["dhcp"])
            self.assertEqual(lab.probe_json("params")["nodeType"], 8)
        finally:
            lab.close()

    def test_host_lookup(self):
        lab = Lab(PROBE, host_records=[("printer.lab.example", "198.18.0.9")])
        try:
            lab.inside("ip", "addr", "add", "198.18.0.66/24", "dev", "eth0")
            self.assertEqual(lab.probe_json("host", "printer.lab.example")["addresses"], ["198.18.0.9"])
            self.assertEqual(lab.probe_json("host", "nothing.lab.example")["addresses"], [])
            # The own name gives the adapters' addresses.
            own = lab.probe_json("host")
            self.assertEqual((own["named"], own["addresses"]), (0, ["198.18.0.66"]))
        finally:
            lab.close()


class Counters(unittest.TestCase):
    def snmp(self, lab):
        return counter_tables(lab.inside("cat", "/proc/net/snmp").stdout)

    def test_counters_between_two_reads(self):
        lab = Lab(PROBE)
        try:
            lab.inside("ip", "addr", "add", "198.18.0.70/24", "dev", "eth0")
            lab.inside("ping", "-c", "2", "-i", "0.2", "-W", "1", netns_lab.SERVER, check=False)
            before = self.snmp(lab)
            s = lab.probe_json("stats")
            after = self.snmp(lab)
            self.assertEqual(s["results"], [0, 0, 0, 0])
            ip_cols = ["InReceives", "InDelivers", "OutRequests"]
            for col, v in zip(ip_cols, (s["ip"][2], s["ip"][8], s["ip"][9])):
                self.assertTrue(before["Ip"][col] <= v <= after["Ip"][col], col)
            self.assertTrue(before["Icmp"]["InMsgs"] <= s["icmp"][0] <= after["Icmp"]["InMsgs"])
            self.assertTrue(before["Icmp"]["OutEchos"] <= s["icmp"][13 + 7] <= after["Icmp"]["OutEchos"])
            self.assertTrue(before["Tcp"]["ActiveOpens"] <= s["tcp"][4] <= after["Tcp"]["ActiveOpens"])
            self.assertEqual(s["tcp"][3], 4294967295)  # MaxConn -1: no fixed limit
            self.assertTrue(before["Udp"]["OutDatagrams"] <= s["udp"][3] <= after["Udp"]["OutDatagrams"])
            links = lab.ip_json("link", "show")
            addrs = sum(len(l.get("addr_info", [])) for l in lab.ip_json("-4", "addr", "show"))
            routes = lab.ip_json("-4", "route", "show", "table", "main")
            self.assertEqual(s["ip"][20:23], [len(links), addrs, len(routes)])
        finally:
            lab.close()

    def test_tcp_connections_are_the_rows_of_the_kernels_table(self):
        # Listening sockets, connections over the veth and connections in
        # TIME_WAIT: the count is what /proc/net/tcp lists, without its cost.
        lab = Lab(PROBE)
        try:
            lab.inside("ip", "addr", "add", "198.18.0.70/24", "dev", "eth0")
            script = os.path.join(netns_lab.HERE, "tcp_connections.py")
            server = subprocess.Popen(
                ["ip", "netns", "exec", lab.server_ns, sys.executable, script, "serve", netns_lab.SERVER, "7001"],
                stdout=subprocess.PIPE, text=True)
            lab.procs.append(server)
            self.assertEqual(server.stdout.readline().strip(), "ready")
            holder = subprocess.Popen(
                [*lab.enter(), sys.executable, script, "hold",
                 "198.18.0.70", "7002,7003,7004", netns_lab.SERVER, "7001", "9", "4"],
                stdout=subprocess.PIPE, text=True)
            lab.procs.append(holder)
            self.assertEqual(holder.stdout.readline().strip(), "ready")
            rows = lab.inside("cat", "/proc/net/tcp").stdout.splitlines()[1:]
            states = sorted(row.split()[3] for row in rows)
            waiting = states.count("06")
            self.assertTrue(1 <= waiting <= 4, states)
            self.assertEqual(states, ["01"] * 5 + ["06"] * waiting + ["0A"] * 3)
            s = lab.probe_json("stats")
            self.assertEqual(s["results"][2], 0)
            self.assertEqual(s["tcp"][14], len(rows))
        finally:
            lab.close()


if __name__ == "__main__":
    PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)
