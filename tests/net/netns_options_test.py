"""The real pelmora's --print, --json and --report with no terminal, inside
network namespaces of this test's own: fixed addresses on 198.18.0.0/15
(and IPv6 ones of the benchmarking range 2001:2::/48) compared with `ip -j
-d link`, `ip -j addr` and `ip -j route`, a lease of the kernel's, the
leases of dhcpcd and dhclient from dnsmasq, as root and as nobody; and each
failure as one line on standard error with a non-zero status.
Usage: netns_options_test.py PELMORA (as root)."""

import calendar
import ipaddress
import json
import os
import secrets
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # the labs it imports leave nothing in the source tree
import netns_lab  # noqa: E402
from netns_lab import Lab, run  # noqa: E402

PELMORA = None
SLACK = 5  # seconds between what two clocks note for one event
LEASE_TEXT = "%a %b %d %H:%M:%S %Y (GMT)"
LABELS = ["Adapter address", "IP address", "Subnet mask", "Default gateway", "DHCP server",
          "Primary WINS", "Secondary WINS", "Lease obtained", "Lease expires"]
NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def lease_seconds(text):
    return calendar.timegm(time.strptime(text, LEASE_TEXT))


def iso_seconds(text):
    return calendar.timegm(time.strptime(text, "%Y-%m-%dT%H:%M:%SZ"))


def same_lease_times(fields, earlier):
    """The fields with the earlier read's lease times where the two are a
    second apart at most: a lease of the kernel's is worked out from the
    whole seconds it has left, so that two reads may round either way."""
    fields = dict(fields)
    for label in ("Lease obtained", "Lease expires"):
        try:
            if abs(lease_seconds(fields[label]) - lease_seconds(earlier[label])) <= 1:
                fields[label] = earlier[label]
        except (KeyError, ValueError):
            pass  # no time there ("DHCP Disabled")
    return fields


def parse_blocks(text):
    """--print's output: a list of (entry, {label: value}) per adapter."""
    blocks = []
    for block in text.split("\n\n"):
        lines = block.strip("\n").split("\n")
        fields = {}
        for line in lines[1:]:
            assert line.startswith("  "), line
            label, _, value = line[2:].partition(":")
            fields[label] = value.strip()
        blocks.append((lines[0], fields))
    return blocks


class Namespace:
    """A network namespace of the test's own, removed again on close."""

    def __init__(self):
        self.name = f"pmopt-{os.getpid()}-{secrets.token_hex(3)}"
        run("ip", "netns", "add", self.name)
        run("ip", "-n", self.name, "link", "set", "lo", "up")

    def ip(self, *args):
        return run("ip", "-n", self.name, *args)

    def ip_json(self, *args):
        return json.loads(run("ip", "-n", self.name, "-j", *args).stdout)

    def pelmora(self, *args, user=False, check=True):
        cmd = ["ip", "netns", "exec", self.name] + (NOBODY if user else []) + [PELMORA, *args]
        r = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True, env={"PATH": os.environ["PATH"]})
        if check and r.returncode != 0:
            raise AssertionError(f"{args}: exit {r.returncode}: {r.stderr}")
        return r

    def close(self):
        if (left := netns_lab.end_namespace(self.name, time.monotonic() + 30)):
            raise RuntimeError(f"processes {left} still ran 30 s after they were killed")


def kernel_links(ns):
    """Per link but loopback: index, hardware address, kind, operational
    state, MTU, addresses with prefix lengths (and whether secondary) and
    default gateways with their metrics, of both families, each in the
    kernel's order; from ip -j."""
    links = {}
    for link in ns.ip_json("-d", "link", "show"):
        if link["ifname"] == "lo":
            continue
        links[link["ifname"]] = {"index": link["ifindex"], "hw": link.get("address", ""), "addresses": [],
                                 "gateways": [], "kind": link.get("linkinfo", {}).get("info_kind"),
                                 "operstate": link["operstate"], "mtu": link["mtu"], "addresses6": [],
                                 "gateways6": []}
    for entry in ns.ip_json("-4", "addr", "show"):
        if entry["ifname"] in links:
            for a in entry.get("addr_info", []):
                links[entry["ifname"]]["addresses"].append((a["local"], a["prefixlen"], a.get("valid_life_time"),
                                                             a.get("secondary", False)))
    for entry in ns.ip_json("-6", "addr", "show"):
        if entry["ifname"] in links:
            for a in entry.get("addr_info", []):
                links[entry["ifname"]]["addresses6"].append((a["local"], a["prefixlen"], a["scope"]))
    for family, key in (("-4", "gateways"), ("-6", "gateways6")):
        for r in ns.ip_json(family, "route", "show", "table", "main", "default"):
            for hop in r.get("nexthops", [r]):
                if "gateway" in hop and hop.get("dev") in links:
                    links[hop["dev"]][key].append((hop["gateway"], r.get("metric", 0)))
    return links


def panel_address(addresses):
    """The address the panel shows: the first that is not secondary."""
    return next((a for a in addresses if not a[3]), ("0.0.0.0", 0, None, False))


def panel_gateway(ns, link):
    """The gateway the panel shows: the one Linux uses, as `ip route get`
    picks it."""
    return netns_lab.gateway_used(ns.ip_json, link) or "0.0.0.0"


def mask(prefix):
    return str(ipaddress.IPv4Network(f"0.0.0.0/{prefix}").netmask)


class FixedAddresses(unittest.TestCase):
    """Two veth pairs: one end with two addresses and the default route,
    one with an address of limited lifetime (no DHCP client's, so no
    lease), one down and bare, one with an address only."""

    LIFETIME = 900

    @classmethod
    def setUpClass(cls):
        cls.ns = Namespace()
        ns = cls.ns
        try:
            ns.ip("link", "add", "op0", "type", "veth", "peer", "name", "op1")
            ns.ip("link", "add", "op2", "type", "veth", "peer", "name", "op3")
            for n in ("op0", "op1", "op3"):
                ns.ip("link", "set", n, "up")
            ns.ip("addr", "add", "198.18.21.2/25", "dev", "op0")
            ns.ip("addr", "add", "198.18.20.2/24", "dev", "op0")
            ns.ip("addr", "add", "198.18.20.3/24", "dev", "op0")  # secondary
            ns.ip("route", "add", "default", "via", "198.18.20.254", "dev", "op0", "metric", "100")
            ns.ip("route", "add", "default", "via", "198.18.20.1", "dev", "op0", "metric", "5")
            ns.ip("addr", "add", "2001:2:0:20::2/64", "dev", "op0", "nodad")
            ns.ip("route", "add", "::/0", "via", "fe80::1", "dev", "op0", "metric", "300")
            ns.ip("addr", "add", "198.18.22.7/24", "dev", "op1", "valid_lft", str(cls.LIFETIME),
                  "preferred_lft", str(cls.LIFETIME))
            ns.ip("addr", "add", "198.19.3.3/16", "dev", "op3")
        except BaseException:
            ns.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.ns.close()

    def test_json_is_what_ip_reports(self):
        links = kernel_links(self.ns)
        for user in (False, True):
            records = json.loads(self.ns.pelmora("--json", user=user).stdout)
            self.assertEqual(sorted(r["name"] for r in records), sorted(links), user)
            for r in records:
                k = links[r["name"]]
                self.assertEqual((r["index"], r["hardware_address"]), (k["index"], k["hw"]), r["name"])
                self.assertEqual([(a["address"], a["prefix_length"], a["secondary"]) for a in r["addresses"]],
                                 [(a, p, s) for a, p, _, s in k["addresses"]], r["name"])
                self.assertEqual([a["subnet_mask"] for a in r["addresses"]], [mask(p) for _, p, _, _ in k["addresses"]])
                self.assertEqual([(g["gateway"], g["metric"]) for g in r["gateways"]], k["gateways"], r["name"])
                self.assertEqual([(a["address"], a["prefix_length"], a["scope"]) for a in r["ipv6_addresses"]],
                                 k["addresses6"], r["name"])
                self.assertEqual([(g["gateway"], g["metric"]) for g in r["ipv6_gateways"]], k["gateways6"], r["name"])
                self.assertEqual((r["kind"], r["operstate"], r["mtu"]), (k["kind"], k["operstate"], k["mtu"]), r["name"])
                self.assertEqual(r["wins_servers"], [])
                self.assertIsNone(r["dhcp_server"])
                self.assertEqual((r["dhcp_enabled"], r["dhcp_client"], r["lease_expires"], r["lease_expires_seconds"]),
                                 (False, None, None, None), r["name"])

    def test_print_is_what_ip_reports(self):
        links = kernel_links(self.ns)
        blocks = {}
        for name, k in links.items():
            out = self.ns.pelmora("--print", name).stdout
            [(entry, fields)] = parse_blocks(out)
            blocks[name] = (entry, fields)
            self.assertEqual(list(fields), LABELS, name)
            self.assertEqual(fields["Adapter address"], k["hw"].upper().replace(":", "-"), name)
            # The panel shows what Linux uses: the primary address with its
            # mask, the gateway `ip route get` picks.
            shown = panel_address(k["addresses"])
            self.assertEqual((fields["IP address"], fields["Subnet mask"]), (shown[0], mask(shown[1])), name)
            self.assertEqual(fields["Default gateway"], panel_gateway(self.ns, name), name)
            self.assertEqual((fields["DHCP server"], fields["Primary WINS"], fields["Secondary WINS"]), ("", "", ""))
            self.assertEqual((fields["Lease obtained"], fields["Lease expires"]), ("DHCP Disabled", "DHCP Disabled"))
        # Every adapter: the same blocks, each once, and as nobody too.
        for user in (False, True):
            every = parse_blocks(self.ns.pelmora("--print", user=user).stdout)
            alone = dict(blocks.values())
            every = [(entry, same_lease_times(fields, alone.get(entry, {}))) for entry, fields in every]
            self.assertEqual(sorted(map(repr, every)), sorted(map(repr, blocks.values())), user)

    def test_report_counts_what_ip_reports(self):
        r = self.ns.pelmora("--report", user=True)
        lines = r.stdout.split("\n")
        self.assertEqual(lines[1:4], ["www.oribel.example", "", "Current IP"])
        self.assertEqual(lines[4], "  " + os.uname().nodename)
        own = {a for k in kernel_links(self.ns).values() for a, _, _, _ in k["addresses"]}
        self.assertIn(lines[5][2:], own)
        addrs = sum(len(e.get("addr_info", [])) for e in self.ns.ip_json("-4", "addr", "show"))
        self.assertIn(f"  Interfaces: {len(self.ns.ip_json('link', 'show'))}", lines)
        self.assertIn(f"  IP Addresses: {addrs}", lines)
        self.assertIn(f"  Routes in the IP Routing Table: {len(self.ns.ip_json('-4', 'route', 'show', 'table', 'main'))}", lines)
        for title in ("IP Statistics", "TCP Statistics", "UDP Statistics"):
            self.assertIn(title, lines)
        self.assertNotIn("\r", r.stdout)

    def test_an_unknown_interface_fails(self):
        for name in ("nosuch", "op", "OP0", "lo"):
            r = self.ns.pelmora("--print", name, check=False)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (1, "", f"pelmora: no adapter named '{name}'\n"))


class OnlyLoopback(unittest.TestCase):
    def test_no_adapters(self):
        ns = Namespace()
        try:
            r = ns.pelmora("--print", check=False)
            self.assertEqual((r.returncode, r.stdout), (1, ""))
            self.assertEqual(r.stderr, "pelmora: No adapter information exists for the local computer 232\n")
            # --json as --print: its empty list, and status 1.
            j = ns.pelmora("--json", check=False)
            self.assertEqual((j.returncode, j.stdout, j.stderr), (1, "[]\n", "pelmora: no network adapter to list\n"))
        finally:
            ns.close()


class Leases(unittest.TestCase):
    """A DHCP client's lease from dnsmasq: server, WINS servers, times and
    the client by name, in both --json and --print."""

    def check(self, start, client):
        lab = Lab(None)
        try:
            start(lab)
            record = lambda: next(r for r in json.loads(lab.inside(PELMORA, "--json").stdout) if r["name"] == "eth0")
            self.assertTrue(lab.wait_for(lambda: record()["dhcp_client"] == client), record())
            r = record()
            view = {e["ifname"]: e for e in lab.ip_json("-4", "addr", "show", "dev", "eth0")}["eth0"]
            self.assertEqual([(a["address"], a["prefix_length"]) for a in r["addresses"]],
                             [(a["local"], a["prefixlen"]) for a in view["addr_info"]])
            self.assertEqual([g["gateway"] for g in r["gateways"]], [netns_lab.SERVER])
            self.assertEqual((r["dhcp_enabled"], r["dhcp_server"], r["wins_servers"]), (True, netns_lab.SERVER, netns_lab.WINS))
            [lease] = lab.dnsmasq_leases()
            expiry = int(lease[0])
            self.assertLessEqual(abs(r["lease_expires_seconds"] - expiry), SLACK)
            self.assertLessEqual(abs(r["lease_obtained_seconds"] - (expiry - netns_lab.LEASE_SECONDS)), SLACK)
            self.assertEqual(iso_seconds(r["lease_expires"]), r["lease_expires_seconds"])
            self.assertEqual(iso_seconds(r["lease_obtained"]), r["lease_obtained_seconds"])
            [(_, fields)] = parse_blocks(lab.inside(PELMORA, "--print", "eth0").stdout)
            self.assertEqual((fields["IP address"], fields["DHCP server"], fields["Primary WINS"], fields["Secondary WINS"]),
                             (lease[2], netns_lab.SERVER, *netns_lab.WINS))
            self.assertEqual(lease_seconds(fields["Lease expires"]), min(r["lease_expires_seconds"], 2**31 - 1))
            self.assertEqual(lease_seconds(fields["Lease obtained"]), r["lease_obtained_seconds"])
            # As a user without rights: the same, as each client lets any
            # user read its lease (dhcpcd through its -U).
            as_nobody = json.loads(lab.inside(PELMORA, "--json", user="65534").stdout)
            self.assertEqual(next(x for x in as_nobody if x["name"] == "eth0"), r)
            # A static address beside the lease, after it in the kernel's
            # order: the panel still shows the leased one beside its times.
            lab.inside("ip", "addr", "add", "198.18.30.7/24", "dev", "eth0")
            self.assertEqual([a["address"] for a in record()["addresses"]], [lease[2], "198.18.30.7"])
            [(_, fields)] = parse_blocks(lab.inside(PELMORA, "--print", "eth0").stdout)
            self.assertEqual((fields["IP address"], fields["Subnet mask"]), (lease[2], "255.255.255.0"))
        finally:
            lab.close()

    def test_dhcpcd(self):
        self.check(Lab.start_dhcpcd, "dhcpcd")

    def test_dhclient(self):
        self.check(Lab.start_dhclient, "dhclient")


if __name__ == "__main__":
    PELMORA = sys.argv.pop(1)
    unittest.main(verbosity=2)
