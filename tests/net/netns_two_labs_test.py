"""Two DHCP labs side by side, each with a dhclient of its own started with
lease and pid files of its own. Renewing or releasing eth0 in one lab asks
only that lab's client: the other lab's client keeps running untouched, and
no client with the other lab's files appears in the first lab.
Usage: netns_two_labs_test.py PROBE (as root)."""

import os
import sys
import time
import unittest

sys.dont_write_bytecode = True  # the lab it imports leaves nothing in the source tree
from netns_lab import HERE, Lab  # noqa: E402

PROBE = None


def dhclient_args(name):
    # Both lease files are ones the IP Helper looks for (dhclient*.leases).
    return ["-1", "-sf", f"{HERE}/dhclient-address-only", "-cf", "/dev/null",
            "-lf", f"/var/lib/dhcp/dhclient.{name}.eth0.leases", "-pf", f"/run/dhclient.{name}.pid", "eth0"]


def namespace(pid, kind):
    st = os.stat(f"/proc/{pid}/ns/{kind}")
    return (st.st_dev, st.st_ino)


def dhclients_in(lab):
    """pid -> arguments of every dhclient in the lab's client network namespace."""
    net = namespace(lab.holder.pid, "net")
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if namespace(pid, "net") != net or os.path.basename(os.readlink(f"/proc/{pid}/exe")) != "dhclient":
                continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                found[int(pid)] = [a.decode() for a in f.read().split(b"\0")[1:-1]]
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            pass  # ended while we looked, or not one we may see (so not in the lab)
    return found


class TwoLabs(unittest.TestCase):
    def start(self, lab, name):
        lab.inside("dhclient", *dhclient_args(name))
        a = lab.wait_for(lambda: (x := lab.adapter()) and x["dhcp"] and x)
        self.assertTrue(a, f"lab {name}: no DHCP lease")
        return a

    def check_other_lab_untouched(self, b, pid, leases):
        self.assertEqual(dhclients_in(b), {pid: dhclient_args("b")})
        self.assertEqual(int(b.inside("cat", "/run/dhclient.b.pid").stdout), pid)
        self.assertEqual(b.dnsmasq_leases(), leases)
        self.assertEqual(b.adapter()["dhcp"], 1)

    def test_lease_calls_reach_only_the_own_lab(self):
        # lab a's expected dhclients after the call (a renewal starts the
        # client again as a daemon; a release ends it, and the release is
        # remembered: the adapter still reads as a DHCP one); whether its
        # adapter then holds a lease.
        cases = [
            ("renew", [["-nw", *dhclient_args("a")]], True),
            ("release", [], False),
        ]
        for action, clients_after, leased_after in cases:
            with self.subTest(action=action):
                a, b = Lab(PROBE), None
                try:
                    b = Lab(PROBE)
                    # b's client first: a scan of all processes in order meets it before a's.
                    self.start(b, "b")
                    before = self.start(a, "a")
                    b_pid = int(b.inside("cat", "/run/dhclient.b.pid").stdout)
                    b_leases = b.dnsmasq_leases()
                    self.assertEqual(len(b_leases), 1)
                    self.assertEqual(list(dhclients_in(a).values()), [dhclient_args("a")])

                    time.sleep(2)
                    result = a.probe_json(action, "eth0")
                    self.assertEqual(result["result"], 0)
                    self.assertEqual(sorted(dhclients_in(a).values()), clients_after)
                    after = a.adapter()
                    self.assertEqual(after["dhcp"], 1)
                    if leased_after:
                        self.assertGreater(after["obtained"], before["obtained"], "renew did not move the lease forward")
                    else:
                        self.assertEqual(after["addresses"], [["0.0.0.0", "0.0.0.0"]])
                    self.check_other_lab_untouched(b, b_pid, b_leases)
                finally:
                    a.close()
                    if b:
                        b.close()


if __name__ == "__main__":
    PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)
