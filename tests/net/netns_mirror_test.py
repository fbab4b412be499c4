"""The IP Helper of a process that stays open, while links, addresses and
routes of both families come and go by the hundred in a namespace of the
test's own: once the churn stops, what it reports equals what `ip -j addr`,
`ip -j link` and `ip -j route` say (each chain ending with what Linux uses:
the primary address, the lowest-metric gateway; the IPv6 addresses and
default gateways of the device's own records in the kernel's order), also
after bursts large enough to make the kernel drop notifications; and its
resident size stays flat from one round to the next. The same churn with
the real Pelmora open on a terminal while a user moves through its list,
and told of no IPv6 change, as it shows no IPv6.
IPv6 addresses are of the benchmarking range 2001:2::/48 and link-local.
Usage: netns_mirror_test.py PROBE PELMORA (as root)."""

import ipaddress
import json
import os
import secrets
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True  # what it imports leaves nothing in the source tree
import netns_lab  # noqa: E402
from netns_lab import primary, used_last  # noqa: E402
from netns_screen_test import Screen, panel  # noqa: E402

PROBE = None
PELMORA = None
ROUNDS = 5


def run(*args, **kw):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, **kw)


class Namespace:
    def __init__(self):
        self.name = f"pmmirror-{os.getpid()}-{secrets.token_hex(3)}"
        run("ip", "netns", "add", self.name)
        self.ip("link", "set", "lo", "up")

    def ip(self, *args, batch=None):
        return run("ip", "-n", self.name, *args, *(["-batch", "-"] if batch is not None else []),
                   input=batch)

    def json(self, *args):
        return json.loads(self.ip("-j", *args).stdout)

    def close(self):
        if (left := netns_lab.end_namespace(self.name, time.monotonic() + 30)):
            raise RuntimeError(f"processes {left} still ran 30 s after they were killed")


class Session:
    """One net_probe that stays open, asked one query a line."""

    def __init__(self, ns):
        self.proc = subprocess.Popen(["ip", "netns", "exec", ns.name, PROBE, "session"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, what):
        self.proc.stdin.write(what + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise AssertionError(f"the probe ended (exit {self.proc.wait()})")
        return json.loads(line)

    def resident_kib(self):
        # The probe is the child of `ip netns exec`, which execs it.
        with open(f"/proc/{self.proc.pid}/status") as f:
            return next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)
        self.proc.stdout.close()


def mask(prefix):
    return str(ipaddress.IPv4Network(f"0.0.0.0/{prefix}").netmask)


def default_hops(routes, family_default="default"):
    """dev -> [(gateway, metric)] of the unicast default routes, in the
    kernel's order."""
    hops = {}
    for r in routes:
        if r["dst"] != family_default or r.get("type", "unicast") != "unicast":
            continue
        for hop in r.get("nexthops", [r]):
            if "gateway" in hop:
                hops.setdefault(hop["dev"], []).append((hop["gateway"], r.get("metric", 0)))
    return hops


def lowest_metric(hops):
    """The index of the first gateway of the lowest metric, as `ip route
    get` picks it."""
    return min(range(len(hops)), key=lambda i: hops[i][1]) if hops else None


def expected(ns):
    """What the adapter records and counts must be, from iproute2's JSON."""
    links = ns.json("link")
    addrs = ns.json("-4", "addr")
    routes = ns.json("-4", "route", "show", "table", "main")
    hops = default_hops(routes)
    adapters = {}
    for l in links:
        if "LOOPBACK" in l["flags"]:
            continue
        own = next((a["addr_info"] for a in addrs if a["ifname"] == l["ifname"]), [])
        addresses = [[i["local"], mask(i["prefixlen"])] for i in used_last(own, primary(own))]
        gateways = [g for g, _ in used_last(hops.get(l["ifname"], []), lowest_metric(hops.get(l["ifname"], [])))]
        adapters[l["ifname"]] = {"addresses": addresses or [["0.0.0.0", "0.0.0.0"]], "gateways": gateways or ["0.0.0.0"]}
    counts = [len(links), sum(len(a["addr_info"]) for a in addrs), len(routes)]
    return adapters, counts


def expected6(ns):
    """The IPv6 addresses and default gateways of each link, in the
    kernel's order, from iproute2's JSON."""
    addrs = {a["ifname"]: a.get("addr_info", []) for a in ns.json("-6", "addr")}
    hops = default_hops(ns.json("-6", "route", "show", "table", "main"))
    return {l["ifname"]: {"addresses": [[i["local"], i["prefixlen"]] for i in addrs.get(l["ifname"], [])],
                          "gateways": [[g, m] for g, m in hops.get(l["ifname"], [])]}
            for l in ns.json("link") if "LOOPBACK" not in l["flags"]}


def reported(session):
    listed = session.ask("adapters")
    if listed == {"error": 232}:  # none but loopback
        listed = []
    adapters = {a["name"]: {"addresses": a["addresses"], "gateways": a["gateways"]} for a in listed}
    return adapters, session.ask("stats")["ip"][20:23]


LINKS = 100  # veth pairs that stay


def setup_commands():
    return "".join(f"link add s{i}a type veth peer name s{i}b\nlink set s{i}a up\nlink set s{i}b up\n"
                   for i in range(LINKS))


def churn_commands(round_):
    """One round of changes, and what undoes them: links added and removed,
    primary, secondary and host-scope addresses, IPv6 addresses, default
    routes of both families (some through two gateways, some multipath),
    links taken down and up."""
    do, undo = [], []
    for i in range(LINKS):
        a, b = f"s{i}a", f"s{i}b"
        net, net6 = f"198.18.{i}", f"2001:2:0:{i:x}"
        do += [f"addr add {net}.1/24 dev {a}", f"addr add {net}.2/24 dev {a}", f"addr add {net}.3/32 dev {b} scope host",
               f"addr add {net6}::1/64 dev {a} nodad", f"addr add {net6}::2/64 dev {a} nodad"]
        undo += [f"addr flush dev {a} scope global", f"addr flush dev {b} scope global", f"addr flush dev {b} scope host"]
        if i % 10 == round_ % 10:
            do += [f"link add n{i}a type veth peer name n{i}b", f"addr add 198.19.{i}.1/24 dev n{i}a",
                   f"link set n{i}a up"]
            undo.append(f"link del n{i}a")
        if i % 25 == 0:
            do += [f"route add default via {net}.254 dev {a} metric {100 + i}",
                   f"route add default via {net}.253 dev {a} metric {500 + i}"]
        # (On links that stay up: an IPv6 route outlives the link's addresses.)
        # (IPv6 takes one route a metric: a second one is appended to it.)
        if i % 25 == 1:
            do += [f"route add ::/0 via fe80::{i:x} dev {a} metric {2000 + i}",
                   f"route add ::/0 via fe80::{i + 1:x} dev {a} metric {1000 + i}",
                   f"route append ::/0 via fe80::{i + 2:x} dev {b} metric {1000 + i}"]
            undo += [f"route del ::/0 via fe80::{i:x} dev {a} metric {2000 + i}",
                     f"route del ::/0 via fe80::{i + 1:x} dev {a} metric {1000 + i}",
                     f"route del ::/0 via fe80::{i + 2:x} dev {b} metric {1000 + i}"]
        if i % 25 == 12:
            do.append(f"route add ::/0 metric {10 + i} nexthop via fe80::1 dev {a} nexthop via fe80::2 dev {b}")
            undo.append(f"route del ::/0 metric {10 + i}")
        if i % 3 == 0:
            do += [f"addr del {net}.1/24 dev {a}", f"addr del {net6}::1/64 dev {a}"]
        if i % 7 == 0:
            do += [f"link set {a} down", f"link set {b} down"]
            undo += [f"link set {a} up", f"link set {b} up"]
    return "\n".join(do) + "\n", "\n".join(undo) + "\n"


def burst_commands(count):
    """Address changes by the ten thousand on one link: far more
    notifications than a socket's queue holds."""
    return "".join(f"addr add 198.19.200.{i % 250 + 1}/32 dev s0b\naddr del 198.19.200.{i % 250 + 1}/32 dev s0b\n"
                   for i in range(count))


def netlink_drops(ns):
    """The notifications the kernel dropped, over the namespace's route sockets."""
    out = run("ip", "netns", "exec", ns.name, "cat", "/proc/net/netlink").stdout.splitlines()[1:]
    return sum(int(line.split()[8]) for line in out if line.split()[1] == "0")


class MirrorUnderChurn(unittest.TestCase):
    def setUp(self):
        self.ns = Namespace()
        self.addCleanup(self.ns.close)
        self.session = Session(self.ns)
        self.addCleanup(self.session.close)

    def assert_same(self, when):
        want, counts = expected(self.ns)
        got, got_counts = reported(self.session)
        self.assertEqual(sorted(got), sorted(want), when)
        for name in want:
            self.assertEqual(got[name], want[name], f"{when}: {name}")
        self.assertEqual(got_counts, counts, f"{when}: interfaces, addresses, routes")
        want6, got6 = expected6(self.ns), self.session.ask("ipv6")
        self.assertEqual(sorted(got6), sorted(want6), f"{when}: IPv6")
        for name in want6:
            self.assertEqual(got6[name], want6[name], f"{when}: {name}, IPv6")

    def test_records_equal_a_fresh_look_once_the_churn_stops(self):
        self.assertEqual(self.session.ask("adapters"), {"error": 232}, "no adapter but loopback yet")
        self.ns.ip(batch=setup_commands())
        self.assert_same("links made")
        resident = []
        for round_ in range(ROUNDS):
            do, undo = churn_commands(round_)
            stop = threading.Event()

            def ask_meanwhile():
                # A user moving through the list while it all changes.
                while not stop.is_set():
                    self.session.ask("adapters")
                    self.session.ask("stats")

            asker = threading.Thread(target=ask_meanwhile)
            asker.start()
            try:
                self.ns.ip(batch=do)
            finally:
                stop.set()
                asker.join()
            self.assert_same(f"round {round_}, asked during the churn")
            self.ns.ip(batch=burst_commands(20000))
            self.assert_same(f"round {round_}, after a burst nobody asked during")
            self.ns.ip(batch=undo)
            self.assert_same(f"round {round_}, undone")
            resident.append(self.session.resident_kib())
        self.assertGreater(netlink_drops(self.ns), 0, "a burst made the kernel drop notifications")
        # The first round fills the heap's free lists; later ones reuse them.
        self.assertLess(max(resident) - resident[0], 1024, f"resident KiB by round: {resident}")

    def test_route_changes_the_kernel_does_not_announce(self):
        # Each case: how a link is set up, then one change that takes its
        # routes with it without a route notification.
        cases = [
            ("link down", "addr add 198.18.1.1/24 dev s0a\nroute add default via 198.18.1.254 dev s0a\n",
             "link set s0a down\n"),
            ("last address gone", "addr add 198.18.2.1/32 dev s0a\nroute add default via 198.18.2.254 dev s0a onlink\n",
             "addr del 198.18.2.1/32 dev s0a\n"),
            ("source address gone",
             "addr add 198.18.3.1/24 dev s0a\naddr add 198.18.4.1/32 dev s0a\n"
             "route add 198.18.9.0/24 via 198.18.3.254 dev s0a src 198.18.4.1\n",
             "addr del 198.18.4.1/32 dev s0a\n"),
            ("link gone", "addr add 198.18.5.1/24 dev s0a\nroute add default via 198.18.5.254 dev s0a\n",
             "link del s0a\n"),
            ("link down, IPv6", "route add ::/0 via fe80::1 dev s0a\nroute add ::/0 via fe80::2 dev s0b metric 5\n",
             "link set s0a down\n"),
            ("link gone, IPv6", "route add ::/0 metric 7 nexthop via fe80::1 dev s0a nexthop via fe80::2 dev s0b\n",
             "link del s0a\n"),
        ]
        for what, setup, change in cases:
            self.ns.ip(batch="link add s0a type veth peer name s0b\nlink set s0a up\nlink set s0b up\n" + setup)
            self.assert_same(f"{what}: before")
            self.ns.ip(batch=change)
            self.assert_same(f"{what}: after")
            subprocess.run(["ip", "-n", self.ns.name, "link", "del", "s0a"], capture_output=True)


class PanelUnderChurn(unittest.TestCase):
    """The real Pelmora on a terminal (tmux) while the same churn goes on and
    a user moves through its list; once it stops, the chosen adapter's
    fields are what ip says, and Pelmora's peak size has stayed flat."""

    def setUp(self):
        # Cleanups run last first: the folder goes once the namespace's
        # programs, Pelmora among them, have ended.
        self.folder = tempfile.mkdtemp(prefix="pelmora-mirror-")
        self.addCleanup(netns_lab.remove_tree, self.folder)
        self.ns = Namespace()
        self.addCleanup(self.ns.close)
        os.makedirs(f"{self.folder}/runtime", mode=0o700)
        self.ns.ip(batch=setup_commands())
        self.screen = Screen(self.folder)
        self.addCleanup(self.screen.close)

    def start_pelmora(self):
        self.screen.start(["ip", "netns", "exec", self.ns.name, "env", f"XDG_RUNTIME_DIR={self.folder}/runtime",
                           PELMORA])
        self.screen.wait(lambda rows: "Renew" in "\n".join(rows), what="the panel")

    def pelmora_pid(self):
        programs = netns_lab.programs_in(self.ns.name).items()
        return next((pid for pid, program in programs if program == "pelmora"), None)

    def peak_kib(self):
        with open(f"/proc/{self.pelmora_pid()}/status") as f:
            return next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))

    def close_list(self):
        # A letter right after Escape would read as Alt and the letter.
        self.screen.keys("Escape")
        time.sleep(0.5)

    def choose(self, name):
        """Types the adapter's name, as a new word after a pause; its
        fields once they show."""
        time.sleep(1.1)
        self.screen.keys("-l", name)
        return panel(self.screen.wait(lambda rows: panel(rows)["adapter"] == name, what=name))

    def test_the_chosen_adapter_shows_what_ip_says_once_the_churn_stops(self):
        self.start_pelmora()
        peaks = []
        for round_ in range(ROUNDS):
            do, undo = churn_commands(round_)
            stop = threading.Event()

            def move_meanwhile():
                keys = ["Down", "Down", "PageDown", "Up", "End", "Home", "F4", "PageDown", "Down", "Enter"]
                while not stop.is_set():
                    for key in keys:
                        self.screen.keys(key)
                        time.sleep(0.01)

            mover = threading.Thread(target=move_meanwhile)
            mover.start()
            try:
                self.ns.ip(batch=do)
                self.ns.ip(batch=burst_commands(5000))
            finally:
                stop.set()
                mover.join()
            self.assertIsNotNone(self.pelmora_pid(), f"round {round_}: Pelmora ended")
            self.close_list()
            for name in ("s5a", "s21a", "s25a"):
                shown = self.choose(name)
                own = (self.ns.json("-4", "addr", "show", "dev", name) or [{}])[0].get("addr_info", [])
                want = used_last(own, primary(own))
                self.assertEqual(shown["IP address"], want[-1]["local"] if want else "0.0.0.0", f"round {round_}: {name}")
                self.assertEqual(shown["Subnet mask"], mask(want[-1]["prefixlen"]) if want else "0.0.0.0")
                hops = default_hops(self.ns.json("-4", "route", "show", "default")).get(name, [])
                self.assertEqual(shown["Default gateway"], hops[lowest_metric(hops)][0] if hops else "0.0.0.0")
            self.ns.ip(batch=undo)
            self.assertEqual(self.choose("s5a")["IP address"], "0.0.0.0", f"round {round_}: undone")
            peaks.append(self.peak_kib())
        # A sanitizer build's peak grows with the sanitizer's own records of
        # what was allocated where, by more as the machine is busier: it says
        # nothing of Pelmora's, which the default build's run measures.
        with open(PELMORA, "rb") as f:
            sanitized = b"__asan_init" in f.read()
        if not sanitized:
            self.assertLess(peaks[-1] - peaks[0], 1024, f"peak resident KiB by round: {peaks}")

    def test_the_screen_is_told_of_no_ipv6_changes(self):
        """The screen shows no IPv6: its notifications would only fill the
        queue that its next key takes in (or that overflows, and costs a
        dump of every table)."""
        self.start_pelmora()
        pid = self.pelmora_pid()

        def queued_after(commands):
            """The bytes waiting on the screen's notification socket (its
            port is its process id) after the changes."""
            self.ns.ip(batch=commands)
            time.sleep(0.2)
            rows = run("ip", "netns", "exec", self.ns.name, "cat", "/proc/net/netlink").stdout.splitlines()[1:]
            queued = [int(r.split()[4]) for r in rows if r.split()[1] == "0" and r.split()[2] == str(pid)]
            self.assertEqual(len(queued), 1, rows)
            return queued[0]

        ipv6 = "".join(f"addr add 2001:2:0:{i:x}::1/64 dev s{i % LINKS}a nodad\n"
                       f"route add 2001:2:1:{i:x}::/64 via fe80::1 dev s{i % LINKS}a\n"
                       f"addr del 2001:2:0:{i:x}::1/64 dev s{i % LINKS}a\n" for i in range(200))
        self.assertEqual(queued_after(ipv6), 0)
        # The same look sees a change the screen follows.
        self.assertGreater(queued_after("addr add 198.18.0.1/24 dev s0a\n"), 0)

if __name__ == "__main__":
    if len(sys.argv) < 3 or os.geteuid() != 0:
        sys.exit("usage: netns_mirror_test.py PROBE PELMORA (as root)")
    PROBE, PELMORA = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main()
