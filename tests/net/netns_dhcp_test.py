"""What the live IP Helper reports inside a namespace lab equals what the
peers say: `ip -j` for addresses, routes and hardware addresses; the DHCP
client's lease and dnsmasq's lease file for server, WINS servers and times.
Usage: netns_dhcp_test.py PROBE (as root)."""

import ipaddress
import json
import sys
import time
import unittest

import netns_lab
from netns_lab import Lab

PROBE = None
SLACK = 5  # seconds between what two clocks note for one event


def kernel_view(lab, name="eth0"):
    """Addresses with masks, default gateways and hardware address as ip -j says."""
    link = lab.ip_json("link", "show", "dev", name)[0]
    addrs = []
    for entry in lab.ip_json("-4", "addr", "show", "dev", name):
        for a in entry.get("addr_info", []):
            mask = str(ipaddress.IPv4Network(f"0.0.0.0/{a['prefixlen']}").netmask)
            addrs.append([a["local"], mask])
    gws = [r["gateway"] for r in lab.ip_json("-4", "route", "show", "default", "dev", name) if "gateway" in r]
    return {"addresses": addrs or [["0.0.0.0", "0.0.0.0"]], "gateways": gws or ["0.0.0.0"],
            "hw": link.get("address", "")}


class DhcpClients(unittest.TestCase):
    def check_lease(self, start):
        lab = Lab(PROBE)
        try:
            start(lab)
            a = lab.wait_for(lambda: (x := lab.adapter()) and x["dhcp"] and x)
            self.assertTrue(a, "no DHCP lease reported")
            self.assertEqual({k: a[k] for k in ("addresses", "gateways", "hw")}, kernel_view(lab))
            self.assertEqual(a["server"], netns_lab.SERVER)
            self.assertEqual(a["wins"], netns_lab.WINS)
            self.assertEqual(a["haveWins"], 1)
            leases = lab.dnsmasq_leases()
            self.assertEqual(len(leases), 1)
            expiry = int(leases[0][0])
            self.assertEqual(leases[0][2], a["addresses"][0][0])
            self.assertLessEqual(abs(a["expires"] - expiry), SLACK)
            self.assertLessEqual(abs(a["obtained"] - (expiry - netns_lab.LEASE_SECONDS)), SLACK)

            time.sleep(2)
            renewed = lab.probe_json("renew", "eth0")
            index = lab.ip_json("link", "show", "dev", "eth0")[0]["ifindex"]
            self.assertEqual((renewed["lookup"], renewed["index"], renewed["result"]), (0, index, 0))
            # The program looks at the adapter right after the call.
            after = lab.adapter()
            self.assertGreater(after["obtained"], a["obtained"], "renew did not move the lease forward")
            self.assertEqual(after["dhcp"], 1)
            self.assertEqual(after["server"], netns_lab.SERVER)

            released = lab.probe_json("release", "eth0")
            self.assertEqual(released["result"], 0)
            gone = lab.adapter()
            self.assertEqual(gone["dhcp"], 0, "release left the lease in place")
            self.assertEqual(gone["addresses"], [["0.0.0.0", "0.0.0.0"]])
            # dnsmasq ends the lease when the release reaches it.
            self.assertTrue(lab.wait_for(lambda: lab.dnsmasq_leases() == [], 5), lab.dnsmasq_leases())
        finally:
            lab.close()

    def test_dhcpcd(self):
        self.check_lease(Lab.start_dhcpcd)

    def test_dhclient(self):
        self.check_lease(Lab.start_dhclient)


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
            self.assertEqual(by_name["st0"]["addresses"], [["198.19.1.10", "255.255.255.0"], ["198.19.2.10", "255.255.255.128"]])
            self.assertEqual(by_name["st1"]["description"], "st1: Bench link B")
            self.assertEqual(by_name["st0"]["description"], "st0")
            self.assertTrue(all(a["type"] == 6 for a in adapters))
            # No client holds these links: renew and release are refused,
            # and refused without privileges whatever the link.
            self.assertEqual(lab.probe_json("renew", "st0")["result"], 50)
            self.assertEqual(lab.probe_json("release", "st0")["result"], 50)
            self.assertEqual(lab.probe_json("renew", "st0", user="65534")["result"], 5)
        finally:
            lab.close()

    def test_kernel_lifetime_is_a_lease(self):
        lab = Lab(PROBE)
        try:
            lab.inside("ip", "addr", "add", "198.18.0.77/24", "dev", "eth0", "valid_lft", "600", "preferred_lft", "600")
            now = int(time.time())
            a = lab.adapter()
            self.assertEqual(a["dhcp"], 1)
            self.assertLessEqual(abs(a["expires"] - (now + 600)), SLACK)
            self.assertLessEqual(abs(a["obtained"] - now), SLACK)
            self.assertEqual(a["server"], "")
        finally:
            lab.close()


class NoAdapters(unittest.TestCase):
    def test_only_loopback(self):
        # A namespace of this test's own with nothing but loopback in it.
        empty = netns_lab.run("unshare", "-n", PROBE, "adapters")
        self.assertEqual(json.loads(empty.stdout), {"error": 232})
        table = json.loads(netns_lab.run("unshare", "-n", PROBE, "renew", "eth0").stdout)
        self.assertEqual((table["index"], table["lookup"], table["result"]), (0xFFFFFFFF, 2, None))


class OtherLeaseSources(unittest.TestCase):
    """systemd-networkd's lease file and NetworkManager's bus, each holding
    the lease of an address set by hand."""

    def test_networkd_lease_file(self):
        lab = Lab(PROBE)
        try:
            lab.inside("ip", "addr", "add", "198.18.0.120/24", "dev", "eth0")
            index = lab.ip_json("link", "show", "dev", "eth0")[0]["ifindex"]
            lab.inside("mkdir", "-p", "/run/systemd/netif/leases")
            lab.write_inside(f"/run/systemd/netif/leases/{index}",
                             "# This is private data. Do not parse.\nADDRESS=198.18.0.120\n"
                             "SERVER_ADDRESS=198.18.0.1\nLIFETIME=3600\n")
            written = int(lab.inside("stat", "-c", "%Y", f"/run/systemd/netif/leases/{index}").stdout)
            a = lab.adapter()
            self.assertEqual((a["dhcp"], a["server"], a["obtained"], a["expires"]),
                             (1, netns_lab.SERVER, written, written + 3600))
            # A lease for an address the link no longer has is passed over.
            lab.inside("ip", "addr", "del", "198.18.0.120/24", "dev", "eth0")
            lab.inside("ip", "addr", "add", "198.18.0.121/24", "dev", "eth0")
            self.assertEqual(lab.adapter()["dhcp"], 0)
        finally:
            lab.close()

    def test_networkmanager_on_the_bus(self):
        lab = Lab(PROBE)
        try:
            lab.inside("ip", "addr", "add", "198.18.0.130/24", "dev", "eth0")
            address = lab.start_private_bus()
            expiry = int(time.time()) + 1800
            lab.start_networkmanager_standin(address, "eth0", {
                "ip_address": "198.18.0.130", "dhcp_server_identifier": netns_lab.SERVER,
                "netbios_name_servers": " ".join(netns_lab.WINS), "dhcp_lease_time": "3600",
                "expiry": str(expiry)})
            a = lab.adapter(env={"DBUS_SYSTEM_BUS_ADDRESS": address})
            self.assertEqual((a["dhcp"], a["server"], a["wins"], a["obtained"], a["expires"]),
                             (1, netns_lab.SERVER, netns_lab.WINS, expiry - 3600, expiry))
        finally:
            lab.close()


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
            lab.inside("mkdir", "-p", "/run/systemd/netif/leases", "/var/lib/dhclient")
            # Files made in place, and files the lab's mounts cover, which get
            # the special file bound over them.
            made = [f"/var/lib/dhcpcd/eth0.lease", "/var/lib/dhcp/dhclient.eth0.leases",
                    "/var/lib/dhclient/dhclient.leases", f"/run/systemd/netif/leases/{index}",
                    "/run/systemd/resolve/resolv.conf"]
            bound = ["/etc/resolv.conf", "/proc/sys/net/ipv4/ip_forward"]
            for kind, make in self.KINDS:
                for place in made + bound:
                    if place in bound and kind.startswith("link"):
                        continue  # a bind mount follows the link: the device node case
                    with self.subTest(kind=kind, place=place):
                        target = place if place in made else "/run/special"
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
        lines = lab.inside("cat", "/proc/net/snmp").stdout.splitlines()
        table = {}
        for names, values in zip(lines[::2], lines[1::2]):
            proto = names.split(":")[0]
            table[proto] = dict(zip(names.split()[1:], map(int, values.split()[1:])))
        return table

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


if __name__ == "__main__":
    PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)
