"""The whole lease life with every server and client: dnsmasq, ISC Kea and
ISC dhcpd each serve each of seven clients in a lab of its own, all labs
side by side. Each pair is taken through a lease, a renewal the client
makes by itself (by T1 of a short lease), a Renew, a Release and a Renew
after it; at each step the client's own view is compared with the
server's record of the lease. The requests are Pelmora's own, pressed on
its panel (the real binary on a terminal, started anew for each), where
PANEL says so, and otherwise made with the client's own tools.

At each step Pelmora's `--json`, a run of its own, is compared as well:
pelmora_view() takes a lab and gives what Pelmora shows of eth0,
expected_view() what the lab says it should show; KNOWN_WRONG lists the
steps where it is known to be wrong today, with the reason, each to be
taken out when fixed.
Usage: netns_lease_matrix_test.py PELMORA (as root). LAB_PAIRS="dnsmasq/dhcpcd
manager,kea/udhcpc" runs those pairs alone; LAB_WORKERS sets how many run
side by side."""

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
from netns_screen_test import MENU, NO_LEASE_TIME, UTF8, Screen, panel  # noqa: E402

PELMORA = None
STEPS = ("leased", "renewed by itself", "renewed", "released", "renewed after release")
# A client writes its record a moment after the server writes its own:
# the two can fall in seconds next to each other.
SLACK = 1
# Whole steps a client has no own request for.
NOT_OFFERED = {("NetworkManager", "renewed"): "connect is refused while it holds a lease",
               ("ConnMan", "renewed"): "no request renews in place (connect is refused while connected)"}
# The steps whose request is Pelmora's, pressed on its panel: every request
# of the two clients that have no tool of their own to speak of (a signal,
# a bus call), and every Release, so that a run of its own (--json) and the
# next start know of it; the Renew after a Release is then a new start's.
# A dhcpcd manager is asked for the one interface on its control socket, as
# its own command line cannot (-k eth0: "dhcpcd not running"; -M -k eth0
# stops the manager).
# networkd's Renew too, as its renewal leaves its lease file as it was, and
# dhcpcd's and dhclient's, whose own renewals rewrite their records.
RELEASE_AND_BACK = ("released", "renewed after release")
ALL_THREE = ("renewed", *RELEASE_AND_BACK)
PANEL = {"udhcpc": ALL_THREE, "systemd-networkd": ALL_THREE, "dhcpcd": ALL_THREE, "dhclient": ALL_THREE,
         "ConnMan": RELEASE_AND_BACK, "dhcpcd manager": RELEASE_AND_BACK, "NetworkManager": RELEASE_AND_BACK}
BUTTON = {"renewed": "Renew", "released": "Release", "renewed after release": "Renew"}
# Clients that keep no lease record Pelmora can read: their lease is the
# address alone, with no server and no times.
NO_RECORD = ("udhcpc", "ConnMan")

# (client, server or None for every server, step): why Pelmora's --json is
# wrong there today. Every other step of every pair is compared.
KNOWN_WRONG = {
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
    if client in NO_RECORD:
        return {"dhcp_enabled": True, "dhcp_client": client, "addresses": [record.address], "dhcp_server": None,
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


TIMES = ("obtained", "expires")
# Pelmora's --json is read again this long after a step's first reading:
# its lease times must not move between refreshes.
READ_AGAIN = 1.1


def without_times(view):
    return {k: v for k, v in view.items() if k not in TIMES}


def same_times(shown, expected):
    """Pelmora's times are the expected ones, within SLACK."""
    return all(near(shown[k], expected[k]) for k in TIMES)


class Panel:
    """Pelmora on a terminal of its own in the lab, started anew for one
    request: its button pressed for eth0 (the lab's one adapter), and
    closed (File, Close) once the outcome is seen."""

    def __init__(self, lab):
        self.lab = lab
        self.screen = Screen(lab.tmp)
        if os.path.exists(self.screen.status):
            os.remove(self.screen.status)  # the last start's
        self.screen.start([*lab.enter(), "env", *[f"{k}={v}" for k, v in UTF8.items()], PELMORA])

    def press(self, button):
        """The button pressed; the panel as it showed eth0 before."""
        try:
            rows = self.screen.wait(lambda rows: "Stats..." in "\n".join(rows) and "Lease expires" in "\n".join(rows),
                                    30, "the panel")
            self.screen.tab_to(button)
            self.screen.keys("Enter")
            return panel(rows)
        except BaseException:
            self.screen.close()
            raise

    def close(self):
        """File, Close once the request has returned (a Renew of a lease that
        shows no renewal, udhcpc's, waits out its bound): Pelmora ends with
        1."""
        screen = self.screen
        try:
            # The lab sees the outcome as soon as the client has it, which
            # may be before Pelmora has drawn its busy mark or seen the
            # outcome too; a key typed while Pelmora waits is taken by the
            # wait (only Esc ends it), so F10 goes again until the menu shows.
            for _ in range(6):
                rows = screen.wait(lambda rows: "Please wait" not in rows[0], 60, "the end of the request")
                # A notice on the menu bar's row tells a request not done
                # (and would take the F10 below).
                notice = rows[-1].strip().removeprefix("File").strip()
                if notice:
                    raise AssertionError(f"Pelmora's notice: {notice}:\n{screen.text()}")
                screen.keys("F10")
                if self.lab.wait_for(lambda: all(m in "\n".join(screen.rows()) for m in MENU), 5):
                    break
            screen.wait(lambda rows: all(m in "\n".join(rows) for m in MENU), 1, "the File menu")
            menu = screen.styled()
            screen.keys("Up")  # from the first item to the last, Close
            screen.wait(lambda rows: screen.styled() != menu, 5, "the highlight on Close")
            screen.keys("Enter")
            ended = screen.exit_code(30)
            if ended != 1:
                raise AssertionError(f"Pelmora ended with {ended}:\n{screen.text()}")
        finally:
            screen.close()


class Pair:
    """One server and one client in a lab of their own, taken through the
    steps; what was seen at each step."""

    def __init__(self, server, client):
        self.server, self.client = server, client
        self.steps = {}
        self.before = {}  # step -> the panel before its button was pressed
        self.error = None
        self.seconds = None  # the whole run's, lab and all

    def snap(self, lab, step, seconds=None):
        record = lab.server.held()
        expected = (expected_view(self.client.shown_as or self.client.name, step, record)
                    if record or step == "released" else None)

        def pelmora_settled():
            # What Pelmora reads (the kernel's address, the client's files)
            # may follow the client's new lease by a moment: it is looked
            # at again for that moment, and what it shows then is checked.
            view = pelmora_view(lab)
            agrees = expected and without_times(view) == without_times(expected) and same_times(view, expected)
            return view if agrees else None

        self.steps[step] = {"record": record, "view": self.client.view(lab),
                            "addresses": [a for a in [lab_clients.eth0_address(lab)] if a],
                            "pelmora": lab.wait_for(pelmora_settled, 3) or pelmora_view(lab), "seconds": seconds,
                            "read at": time.monotonic()}

    def read_again(self, lab, step):
        """Pelmora's --json read again, READ_AGAIN after the step's first
        reading (the wait already passed is not waited again), before the
        next request changes the lease."""
        seen = self.steps[step]
        time.sleep(max(0.0, seen["read at"] + READ_AGAIN - time.monotonic()))
        seen["pelmora again"] = pelmora_view(lab)

    def settle(self, lab, after=None, seconds=20, seen=None):
        """Waits until the server holds a lease newer than `after` and the
        client's view agrees with it, and is newer than the view `seen`
        before: a lease renewed within SLACK of the last one agrees with the
        client's view of the last one too, before the client has written the
        new one down."""
        def settled():
            record, view = lab.server.held(), self.client.view(lab)
            newer = not seen or not view or None in (seen["obtained"], view["obtained"]) \
                or view["obtained"] > seen["obtained"]
            return (record and (after is None or record.obtained > after.obtained)
                    and agree(view, record) and newer and record)
        return lab.wait_for(settled, seconds)

    def request(self, lab, step):
        """The step's request, Pelmora's or the client's own (PANEL); what
        ends it once its outcome is seen."""
        if step in PANEL.get(self.client.name, ()):
            pelmora = Panel(lab)
            self.before[step] = pelmora.press(BUTTON[step])
            return pelmora.close
        {"renewed": self.client.renew, "released": self.client.release,
         "renewed after release": self.client.again}[step](lab)
        return lambda: None

    def timed(self, lab, step, after):
        seen = self.client.view(lab)
        started = time.monotonic()
        done = self.request(lab, step)
        self.settle(lab, after, seen=seen)
        seconds = round(time.monotonic() - started, 2)
        done()
        return seconds

    def run(self):
        begun = time.monotonic()
        lab = Lab(None, server=dhcp_servers.SERVERS[self.server]())
        try:
            self.client.start(lab)
            first = self.settle(lab)
            self.snap(lab, "leased")
            self.read_again(lab, "leased")
            # By T1 the client renews by itself, ISC dhclient at a moment it
            # picks between 3/4 of T1 and T1: a renewal waited for from T1
            # on would often be its second, up to 3/4 of T1 later.
            lease = lab.server.lease
            lab.wait_for(lambda: (r := lab.server.held()) and r.obtained >= first.obtained + lease // 2 * 3 // 4 - 2,
                         lease * 0.75 + 10)
            self.settle(lab, first, 10)
            self.snap(lab, "renewed by itself")
            time.sleep(1.1)  # lease times are whole seconds
            self.read_again(lab, "renewed by itself")
            if (self.client.name, "renewed") not in NOT_OFFERED:
                self.snap(lab, "renewed", self.timed(lab, "renewed", lab.server.held()))
                self.read_again(lab, "renewed")
            before = lab.server.held()
            started = time.monotonic()
            done = self.request(lab, "released")
            lab.wait_for(lambda: not self.client.view(lab) and not lab_clients.eth0_address(lab)
                         and (not self.client.tells_server or not lab.server.held()), 10)
            seconds = round(time.monotonic() - started, 2)
            done()
            self.snap(lab, "released", seconds)
            time.sleep(1.1)
            self.read_again(lab, "released")
            self.snap(lab, "renewed after release", self.timed(lab, "renewed after release", before))
            self.read_again(lab, "renewed after release")
        except Exception:
            self.error = traceback.format_exc()
        finally:
            lab.close()
            self.seconds = round(time.monotonic() - begun)
        return self


def selected_pairs(clients):
    """Every server with every client, or those LAB_PAIRS names."""
    chosen = os.environ.get("LAB_PAIRS")
    pairs = [Pair(s, c) for s in dhcp_servers.SERVERS for c in clients]
    if not chosen:
        return pairs
    names = {tuple(name.split("/", 1)) for name in chosen.split(",")}
    unknown = names - {(p.server, p.client.name) for p in pairs}
    if unknown:
        raise ValueError(f"LAB_PAIRS names no pair of the matrix: {sorted(unknown)}")
    return [p for p in pairs if (p.server, p.client.name) in names]


def run_matrix(pairs, workers):
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        return {(p.server, p.client.name): p for p in pool.map(Pair.run, pairs)}


def summary(results):
    """A line per pair and step: the seconds the step's request took, and
    by how many seconds the client's and Pelmora's obtained and expires
    differ from the server's record; and a line of the seconds the pair's
    whole run took."""
    lines = []
    for (server, client), pair in sorted(results.items()):
        lines.append(f"{server:8} {client:17} {'(all of it)':22} took {pair.seconds or '-':>5}")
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
        cls.results = run_matrix(selected_pairs(clients), int(os.environ.get("LAB_WORKERS", "21")))
        print(f"matrix: {len(cls.results)} pairs in {time.monotonic() - started:.0f} s", file=sys.stderr)
        print(summary(cls.results), file=sys.stderr)

    def check(self, server, client):
        if (server, client) not in self.results:
            self.skipTest("not among LAB_PAIRS")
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
            shown, expected = seen["pelmora"], expected_view(c.shown_as or c.name, step, record)
            if step == "renewed after release" and step in pair.before:
                with self.subTest(step=step, seen="the new start's panel before Renew"):
                    # It knew of the release: DHCP enabled, no lease.
                    before = pair.before[step]
                    self.assertEqual((before["IP address"], before["Lease obtained"], before["Lease expires"]),
                                     ("0.0.0.0", NO_LEASE_TIME, NO_LEASE_TIME))
            with self.subTest(step=step, seen="pelmora"):
                reason = known_wrong(client, server, step)
                if reason:
                    self.skipTest(f"known wrong: {reason}")
                self.assertEqual(without_times(shown), without_times(expected))
            with self.subTest(step=step, seen="pelmora times"):
                reason = known_wrong(client, server, step)
                if reason:
                    self.skipTest(f"known wrong: {reason}")
                self.assertTrue(same_times(shown, expected), f"pelmora {shown} against {expected}")
            with self.subTest(step=step, seen="pelmora times a refresh later"):
                again = seen["pelmora again"]
                self.assertEqual({k: again[k] for k in TIMES}, {k: shown[k] for k in TIMES})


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
