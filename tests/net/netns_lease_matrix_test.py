"""The whole lease life with every server and client: dnsmasq, ISC Kea and
ISC dhcpd each serve each of seven clients in a lab of its own, all labs
side by side. Each pair is taken through a lease, a renewal the client
makes by itself (past T1 of a short lease), a Renew, a Release and a Renew
after it, each done with the client's own tools; at each step the client's
own view is compared with the server's record of the lease.

Where Pelmora's `--json` is compared as well: pelmora_view() takes a lab
and gives what Pelmora shows of eth0, expected_view() what the lab says it
should show; KNOWN_WRONG lists the steps where it is known to be wrong
today, with the reason, each to be taken out when fixed.
Usage: netns_lease_matrix_test.py PELMORA (as root)."""

import concurrent.futures
import json
import os
import sys
import time
import traceback
import unittest

sys.dont_write_bytecode = True  # the labs it imports leave nothing in the source tree
import dhcp_servers  # noqa: E402
import lab_clients  # noqa: E402
import netns_lab  # noqa: E402
from netns_lab import Lab  # noqa: E402

PELMORA = None
STEPS = ("leased", "renewed by itself", "renewed", "released", "renewed after release")
# A client writes its record a moment after the server writes its own:
# the two can fall in seconds next to each other.
SLACK = 1
# Whole steps a client has no own request for.
NO_MANAGER_RELEASE = ("dhcpcd 9.4.1's command line has no release of one interface of a manager "
                      "(-k eth0: 'dhcpcd not running'; -M -k eth0 stops the manager)")
NOT_OFFERED = {("NetworkManager", "renewed"): "connect is refused while it holds a lease",
               ("ConnMan", "renewed"): "no request renews in place (connect is refused while connected)",
               ("dhcpcd manager", "released"): NO_MANAGER_RELEASE,
               ("dhcpcd manager", "renewed after release"): NO_MANAGER_RELEASE}

# (client, server or None for every server, step): why Pelmora's --json is
# wrong there today. Every other step of every pair is compared.
LEASE_STALE = "networkd does not rewrite its lease file for a renewal that brings the same lease"
NOT_FOUND = "the client is not looked for: DHCP Disabled"
ENDED = "after the release the client has ended (or disconnected): DHCP Disabled in a new run"
KNOWN_WRONG = {
    # (dnsmasq's T1 and T2 differ from one lease to the next, mostly.)
    ("systemd-networkd", None, "renewed by itself"): LEASE_STALE,
    ("systemd-networkd", None, "renewed"): LEASE_STALE,
    ("dhcpcd", None, "released"): ENDED,
    ("dhclient", None, "released"): ENDED,
    ("NetworkManager", None, "released"): ENDED,
    **{("udhcpc", None, step): NOT_FOUND for step in STEPS},
    **{("ConnMan", None, step): NOT_FOUND for step in STEPS},
}


def known_wrong(client, server, step):
    return KNOWN_WRONG.get((client, server, step)) or KNOWN_WRONG.get((client, None, step))


def pelmora_view(lab):
    """What Pelmora's --json shows of eth0, in the terms compared."""
    records = json.loads(lab.inside(PELMORA, "--json").stdout)
    r = next(x for x in records if x["name"] == "eth0")
    return {"dhcp_enabled": r["dhcp_enabled"], "dhcp_client": r["dhcp_client"],
            "addresses": [a["address"] for a in r["addresses"]], "dhcp_server": r["dhcp_server"],
            "obtained": r["lease_obtained_seconds"], "expires": r["lease_expires_seconds"]}


def expected_view(client, step, record):
    """What Pelmora should show at a step, from the server's record;
    client: the name Pelmora gives the client."""
    if step == "released":
        return {"dhcp_enabled": True, "dhcp_client": client, "addresses": [], "dhcp_server": None,
                "obtained": None, "expires": None}
    return {"dhcp_enabled": True, "dhcp_client": client, "addresses": [record.address],
            "dhcp_server": netns_lab.SERVER, "obtained": record.obtained, "expires": record.expires}


def near(a, b):
    """Two times of one lease: equal, within SLACK, or both None."""
    return a == b or (a is not None and b is not None and abs(a - b) <= SLACK)


def agree(view, record):
    """The client's view and the server's record tell one lease."""
    if not view or not record or view["address"] != record.address:
        return False
    if view["obtained"] is None:
        return True  # a client that records no times (ConnMan)
    return near(view["obtained"], record.obtained) and near(view["expires"], record.expires)


def same_shown(shown, expected):
    """Pelmora's view is the expected one, its times within SLACK."""
    times = ("obtained", "expires")
    return (all(near(shown[k], expected[k]) for k in times)
            and {k: v for k, v in shown.items() if k not in times} == {k: v for k, v in expected.items() if k not in times})


class Pair:
    """One server and one client in a lab of their own, taken through the
    steps; what was seen at each step."""

    def __init__(self, server, client):
        self.server, self.client = server, client
        self.steps = {}
        self.error = None

    def snap(self, lab, step, seconds=None):
        self.steps[step] = {"record": lab.server.held(), "view": self.client.view(lab),
                            "addresses": [a for a in [lab_clients.eth0_address(lab)] if a],
                            "pelmora": pelmora_view(lab), "seconds": seconds}

    def settle(self, lab, after=None, seconds=20):
        """Waits until the server holds a lease newer than `after` and the
        client's view agrees with it."""
        def settled():
            record = lab.server.held()
            return (record and (after is None or record.obtained > after.obtained)
                    and agree(self.client.view(lab), record) and record)
        return lab.wait_for(settled, seconds)

    def timed(self, lab, request, after):
        started = time.monotonic()
        request(lab)
        self.settle(lab, after)
        return round(time.monotonic() - started, 2)

    def run(self):
        lab = Lab(None, server=dhcp_servers.SERVERS[self.server]())
        try:
            self.client.start(lab)
            first = self.settle(lab)
            self.snap(lab, "leased")
            # Past T1 the client renews by itself.
            lease = lab.server.lease
            lab.wait_for(lambda: (r := lab.server.held()) and r.obtained >= first.obtained + lease // 2 - 2,
                         lease * 0.75 + 10)
            self.settle(lab, first, 10)
            self.snap(lab, "renewed by itself")
            if (self.client.name, "renewed") not in NOT_OFFERED:
                time.sleep(1.1)  # lease times are whole seconds
                self.snap(lab, "renewed", self.timed(lab, self.client.renew, lab.server.held()))
            if (self.client.name, "released") in NOT_OFFERED:
                return self
            before = lab.server.held()
            started = time.monotonic()
            self.client.release(lab)
            lab.wait_for(lambda: not self.client.view(lab) and not lab_clients.eth0_address(lab)
                         and (not self.client.tells_server or not lab.server.held()), 10)
            self.snap(lab, "released", round(time.monotonic() - started, 2))
            time.sleep(1.1)
            self.snap(lab, "renewed after release", self.timed(lab, self.client.again, before))
        except Exception:
            self.error = traceback.format_exc()
        finally:
            lab.close()
        return self


def run_matrix(servers, clients, workers):
    pairs = [Pair(s, c) for s in servers for c in clients]
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        return {(p.server, p.client.name): p for p in pool.map(Pair.run, pairs)}


def summary(results):
    """A line per pair and step: the seconds the step's request took, and
    by how many seconds the client's and Pelmora's obtained and expires
    differ from the server's record."""
    lines = []
    for (server, client), pair in sorted(results.items()):
        for step, seen in pair.steps.items():
            record, view, shown = seen["record"], seen["view"], seen["pelmora"]

            def minus(a, b):
                return "-" if a is None or b is None else f"{a - b:+d}"
            r = record or dhcp_servers.Record("", "", None, None)
            v = view or {"obtained": None, "expires": None}
            lines.append(f"{server:8} {client:17} {step:22} took {seen['seconds'] or '-':>5} "
                         f"server {'holds' if record else 'none '} "
                         f"client {minus(v['obtained'], r.obtained):>3} {minus(v['expires'], r.expires):>3} "
                         f"pelmora {minus(shown['obtained'], r.obtained):>3} {minus(shown['expires'], r.expires):>3}")
    return "\n".join(lines)


class LeaseMatrix(unittest.TestCase):
    results = {}

    @classmethod
    def setUpClass(cls):
        offset = lab_clients.jiffies_offset()
        clients = list(lab_clients.clients(offset).values())
        started = time.monotonic()
        cls.results = run_matrix(list(dhcp_servers.SERVERS), clients, int(os.environ.get("LAB_WORKERS", "21")))
        print(f"matrix: {len(cls.results)} pairs in {time.monotonic() - started:.0f} s", file=sys.stderr)
        print(summary(cls.results), file=sys.stderr)

    def check(self, server, client):
        pair = self.results[(server, client)]
        self.assertIsNone(pair.error, pair.error)
        c = pair.client
        expected = [s for s in STEPS if (client, s) not in NOT_OFFERED]
        self.assertEqual(list(pair.steps), expected)
        previous = None
        for step, seen in pair.steps.items():
            with self.subTest(step=step):
                record, view = seen["record"], seen["view"]
                if step == "released":
                    self.assertIsNone(view)
                    self.assertEqual(seen["addresses"], [])
                    if c.tells_server:
                        self.assertIsNone(record, "the release did not reach the server")
                else:
                    self.assertTrue(agree(view, record), f"client {view} against server {record}")
                    self.assertEqual(seen["addresses"], [record.address])
                    if view["server"] is not None:
                        self.assertEqual(view["server"], netns_lab.SERVER)
                    if view["lease"] is not None:
                        self.assertEqual(view["lease"], dhcp_servers.SERVERS[server]().lease)
                    if c.keeps_wins and view["obtained"] is not None:
                        self.assertEqual(view["wins"], netns_lab.WINS)
                    if previous is not None:
                        self.assertGreater(record.obtained, previous.obtained, "no newer lease")
                    previous = record
            with self.subTest(step=step, seen="pelmora"):
                reason = known_wrong(client, server, step)
                if reason:
                    self.skipTest(f"known wrong: {reason}")
                shown, expected = seen["pelmora"], expected_view(c.shown_as or c.name, step, record)
                self.assertTrue(same_shown(shown, expected), f"pelmora {shown} against {expected}")


def add_cases():
    for server in dhcp_servers.SERVERS:
        for client in ("dhcpcd", "dhcpcd manager", "dhclient", "systemd-networkd", "NetworkManager",
                       "udhcpc", "ConnMan"):
            name = f"test_{server}_{client.replace(' ', '_').replace('-', '_').lower()}"
            setattr(LeaseMatrix, name, lambda self, s=server, c=client: self.check(s, c))


add_cases()

if __name__ == "__main__":
    PELMORA = sys.argv.pop(1)
    unittest.main(verbosity=2)
