"""What did not happen, as a person meets it: the real binary in tmux at
80 x 24 inside a DHCP client's namespaces (as netns_screen_test.py runs
it), the device's notice on its last row as the user who meets it, and
the long dhcpcd Renew after a Release (seconds of address probing) waited
for until the client has its lease, ended early by Esc while the client
carries on, and ended at once by an ending signal.
Usage: netns_notice_test.py PELMORA (as root)."""

import os
import signal
import sys
import time
import unittest

sys.dont_write_bytecode = True  # the labs it imports leave nothing in the source tree
import netns_lab  # noqa: E402
import netns_screen_test  # noqa: E402
from netns_screen_test import OnScreen, panel  # noqa: E402

NOBODY = 65534
BUSY = "Please wait..."
STOPPED = "Stopped waiting; dhcpcd carries on with the renewal"


def notice(rows):
    """The notice on the menu bar's row, right of its "File"."""
    return rows[23][7:].strip() if len(rows) > 23 else ""


class Notices(OnScreen):
    def press(self, button):
        self.screen.tab_to(button)
        self.screen.keys("Enter")

    def pelmora_pid(self):
        shell = self.screen.tmux("display-message", "-p", "-t", "pelmora", "#{pane_pid}").stdout.strip()
        with open(f"/proc/{shell}/task/{shell}/children") as f:
            return int(f.read().split()[0])

    def test_a_refusal_is_told_to_the_user_who_meets_it_and_the_next_key_takes_it_away(self):
        self.lab.start_dhcpcd()
        before = panel(self.launch(user=NOBODY))
        self.assertNotEqual(before["IP address"], "0.0.0.0")
        self.press("Renew")
        rows = self.screen.wait(lambda rows: notice(rows), 20, "the notice")
        print("\n".join(rows), flush=True)
        self.assertEqual(notice(rows), "dhcpcd lets only root renew; run Pelmora with sudo")
        self.assertEqual(rows[0].strip(), "Pelmora", "the title bar as it was")
        self.assertEqual(panel(rows), before, "the fields, refreshed, show the lease unchanged")
        # Tab only takes the notice away: the focus stays on Renew.
        self.screen.keys("Tab")
        rows = self.screen.wait(lambda rows: not notice(rows), 10, "the notice gone")
        self.assertEqual(rows[23].strip(), "File")
        self.assertEqual(self.screen.chosen(netns_screen_test.BUTTONS), "Renew")
        self.press("Release")
        rows = self.screen.wait(lambda rows: notice(rows), 20, "the notice")
        self.assertEqual(notice(rows), "dhcpcd lets only root release; run Pelmora with sudo")
        self.assertEqual(panel(rows), before)

    def released_with_probing(self):
        """dhcpcd for eth0 that probes a new address before it takes it (as
        dhcpcd does unless told not to), released from the screen: the
        panel without a lease."""
        self.lab.write_inside("/etc/dhcpcd.conf", netns_lab.DHCPCD_CONF.replace("noarp\n", ""))
        self.lab.start_dhcpcd()
        shown = panel(self.launch())
        self.press("Release")
        gone = panel(self.screen.wait(lambda rows: panel(rows) != shown, 30, "the release"))
        self.assertEqual(gone["IP address"], "0.0.0.0")
        time.sleep(1)
        return gone

    def test_the_long_renew_after_a_release_ends_when_dhcpcd_has_its_lease(self):
        gone = self.released_with_probing()
        started = time.monotonic()
        self.press("Renew")
        busy = self.screen.wait(lambda rows: BUSY in rows[0], 10, "the busy mark")
        back = self.screen.wait(lambda rows: panel(rows) != gone, 40, "the lease")
        took = time.monotonic() - started
        print(f"Renew after Release took {took:.1f} s", flush=True)
        print("\n".join(back), flush=True)
        self.assertEqual(panel(busy), gone, "while it waits the fields stay as they were")
        self.assertNotIn(BUSY, back[0])
        self.assertEqual(notice(back), "", "it did what was asked: nothing to tell")
        address = netns_screen_test.kernel_view(self.lab)["addresses"][0][0]
        self.assertEqual(panel(back)["IP address"], address)
        self.assertNotEqual(panel(back)["Lease obtained"], gone["Lease obtained"])

    def test_esc_ends_the_wait_and_dhcpcd_carries_on(self):
        gone = self.released_with_probing()
        self.press("Renew")
        self.screen.wait(lambda rows: BUSY in rows[0], 10, "the busy mark")
        self.screen.keys("Escape")
        rows = self.screen.wait(lambda rows: notice(rows), 10, "the notice after Esc")
        print("\n".join(rows), flush=True)
        self.assertEqual(notice(rows), STOPPED)
        self.assertNotIn(BUSY, rows[0])
        self.assertEqual(panel(rows), gone, "what is true then: no lease yet")
        # dhcpcd goes on and gets its lease; the next key takes the notice
        # away, and the fields show the lease once refreshed (the list
        # gaining the focus refreshes them, on a round of Tab).
        self.assertTrue(self.lab.wait_for(
            lambda: netns_screen_test.kernel_view(self.lab)["addresses"] != [["0.0.0.0", "0.0.0.0"]], 40),
            "dhcpcd did not carry on")
        address = netns_screen_test.kernel_view(self.lab)["addresses"][0][0]
        self.screen.keys("Tab")
        self.screen.wait(lambda rows: not notice(rows), 10, "the notice gone")
        self.screen.keys(*["Tab"] * 6)
        back = self.screen.wait(lambda rows: panel(rows)["IP address"] == address, 20, "the lease once refreshed")
        self.assertEqual(notice(back), "")

    def test_an_ending_signal_ends_pelmora_at_once_while_it_waits(self):
        self.released_with_probing()
        self.press("Renew")
        self.screen.wait(lambda rows: BUSY in rows[0], 10, "the busy mark")
        pid = self.pelmora_pid()
        sent = time.monotonic()
        os.kill(pid, signal.SIGTERM)
        self.assertEqual(self.screen.exit_code(5), 1, self.screen.text())
        print(f"ended {time.monotonic() - sent:.2f} s after SIGTERM", flush=True)
        self.assertEqual(netns_lab.wait_until_ended([pid], 5), [])


if __name__ == "__main__":
    OnScreen.pelmora = sys.argv.pop(1)
    unittest.main(verbosity=2)
