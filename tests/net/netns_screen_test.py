"""Pelmora as a person meets it: the real binary in tmux at 80 x 24, inside
the network and mount namespaces of a DHCP client that holds a lease from
dnsmasq, its screen read back with capture-pane. The panel must show what
the kernel, the client and the server say; Renew, Release, Stats... and
Close are pressed with the keys a person would use.
Usage: netns_screen_test.py PELMORA (as root)."""

import calendar
import os
import re
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # the labs it imports leave nothing in the source tree
import netns_lab  # noqa: E402
from netns_dhcp_test import kernel_view  # noqa: E402
from netns_lab import Lab  # noqa: E402

SLACK = 5  # seconds between what two clocks note for one event
ANSWER = 75  # seconds a lease command may take: the client's time and the settling wait
LEASE_TEXT = "%a %b %d %H:%M:%S %Y (GMT)"
FIELDS = ["Adapter address", "IP address", "Subnet mask", "Default gateway", "DHCP server",
          "Primary WINS", "Secondary WINS", "Lease obtained", "Lease expires"]
BUTTONS = ["Stats...", "Release", "Renew"]
MENU = ["About Pelmora", "Close"]
UTF8 = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


def lease_text(seconds):
    return time.strftime(LEASE_TEXT, time.gmtime(seconds))


def lease_seconds(text):
    return calendar.timegm(time.strptime(text, LEASE_TEXT))


def apply_sgr(style, parameters):
    """The style after one SGR sequence: attributes, foreground, background."""
    codes = [int(p) if p else 0 for p in re.split("[;:]", parameters)]
    style = dict(style)
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            style = {}
        elif 1 <= c <= 9:
            style[f"a{c}"] = True
        elif 21 <= c <= 29:
            for a in ((1, 2) if c == 22 else (c - 20,)):
                style.pop(f"a{a}", None)
        elif 30 <= c <= 37 or 90 <= c <= 97:
            style["fg"] = c
        elif 40 <= c <= 47 or 100 <= c <= 107:
            style["bg"] = c
        elif c in (39, 49):
            style.pop("fg" if c == 39 else "bg", None)
        elif c in (38, 48):
            n = 3 if codes[i + 1:i + 2] == [5] else 5
            style["fg" if c == 38 else "bg"] = tuple(codes[i + 1:i + n])
            i += n - 1
        i += 1
    return style


def styled_cells(lines):
    """The characters of captured lines with the style each is drawn in; a
    line goes on in the style the one before it ended with."""
    rows, style = [], {}
    for line in lines:
        cells = []
        for part in re.split(r"(\x1b\[[0-9;:]*m)", line):
            if part.startswith("\x1b["):
                style = apply_sgr(style, part[2:-1])
            else:
                cells += [(ch, frozenset(style.items())) for ch in part]
        rows.append(cells)
    return rows


class Screen:
    """A tmux server of the test's own (its socket in the lab's directory),
    one pane of 80 x 24 holding Pelmora."""

    def __init__(self, directory):
        self.socket = f"{directory}/tmux.socket"
        self.config = f"{directory}/tmux.conf"
        self.status = f"{directory}/pelmora.status"
        with open(self.config, "w") as f:
            f.write("set -g default-terminal tmux-256color\nset -g remain-on-exit on\n")

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket, "-f", self.config, *args], check=check,
                              capture_output=True, text=True, env={**os.environ, **UTF8})

    def start(self, command):
        # The shell notes the exit code, which tmux learns only now and then.
        self.tmux("new-session", "-d", "-s", "pelmora", "-x", "80", "-y", "24",
                  "sh", "-c", f'"$@"; echo $? > {self.status}', "sh", *command)

    def keys(self, *names):
        self.tmux("send-keys", "-t", "pelmora", *names)

    def rows(self):
        return self.tmux("capture-pane", "-p", "-t", "pelmora").stdout.split("\n")[:24]

    def styled(self):
        return self.tmux("capture-pane", "-p", "-e", "-t", "pelmora").stdout.split("\n")[:24]

    def text(self):
        return "\n".join(self.rows())

    def wait(self, predicate, seconds=10, what="the screen"):
        """The screen once it meets the predicate and two captures in a row
        agree, so that a frame is read whole."""
        deadline = time.time() + seconds
        last = None
        while True:
            rows = self.rows()
            if predicate(rows) and rows == last:
                return rows
            if time.time() > deadline:
                raise AssertionError(f"{what} did not show in {seconds} s ({self.how_pelmora_stands()}):\n" +
                                     "\n".join(rows))
            last = rows
            time.sleep(0.1)

    def chosen(self, labels):
        """Of the labels on the screen above the menu bar's row (where a
        notice may name them), the one drawn unlike all the others (the
        focused one of several buttons), or None."""
        styles = {}
        for cells in styled_cells(self.styled())[:23]:
            text = "".join(ch for ch, _ in cells)
            for label in labels:
                at = text.find(label)
                if at >= 0:
                    styles[label] = cells[at][1]
        odd = [l for l in styles if sum(s == styles[l] for s in styles.values()) == 1]
        return odd[0] if len(styles) == len(labels) and len(odd) == 1 else None

    def tab_to(self, button):
        for _ in range(12):  # more than one round of the panel's tab stops
            if self.chosen(BUTTONS) == button:
                return
            before = self.styled()
            self.keys("Tab")
            deadline = time.time() + 5
            while self.styled() == before and time.time() < deadline:
                time.sleep(0.05)
        raise AssertionError(f"Tab never reached {button}:\n{self.text()}")

    def how_pelmora_stands(self):
        """How Pelmora ended, or, while it runs, what each of its threads
        waits in: what a screen that did not come needs to be explained."""
        ended = self.exit_code(0)
        if ended is not None:
            return f"Pelmora ended with {ended}"
        shell = self.tmux("display-message", "-p", "-t", "pelmora", "#{pane_pid}", check=False).stdout.strip()
        try:
            with open(f"/proc/{shell}/task/{shell}/children") as f:
                pid = f.read().split()[0]
            with open(f"/proc/{pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except (OSError, IndexError):
            return "Pelmora has ended, its shell has not noted how"
        try:
            threads = subprocess.run(["gdb", "-batch", "-p", pid, "-ex", "thread apply all bt"],
                                     capture_output=True, text=True, timeout=60).stdout
        except subprocess.TimeoutExpired:
            return f"Pelmora {pid} still runs, state {state}; gdb gave no stacks within 60 s"
        stacks = "\n".join(line for line in threads.splitlines() if line.startswith(("Thread", "#")))
        return f"Pelmora {pid} still runs, state {state}:\n{stacks}"

    def exit_code(self, seconds=10):
        deadline = time.time() + seconds
        while True:
            try:
                with open(self.status) as f:
                    text = f.read()
                if text.endswith("\n"):
                    return int(text)
            except FileNotFoundError:
                pass
            if time.time() >= deadline:
                return None
            time.sleep(0.05)

    def close(self):
        # The server runs on for a while after kill-server, its socket in the
        # lab's folder: the folder goes only once the server has gone.
        server = self.tmux("display-message", "-p", "#{pid}", check=False).stdout.strip()
        self.tmux("kill-server", check=False)
        if server.isdigit() and netns_lab.wait_until_ended([int(server)], 30):
            raise AssertionError(f"the tmux server {server} still ran 30 s after kill-server")


def panel(rows):
    """The chosen adapter and the nine fields, as the panel shows them."""
    shown = {"adapter": rows[1][:60].strip() if len(rows) > 1 else None}
    for row in rows:
        for label in FIELDS:
            if row[1:].startswith(label + " ") or row[1:] == label:
                shown[label] = row[1 + len(label):].strip()
    return shown


def report_rows(rows):
    """The report's lines as the statistics dialog shows them: its field's
    text begins in column 2."""
    return [row[2:] for row in rows[1:]]


def report_has(rows, lines):
    """Whether the lines stand one under another in the report, each
    followed by blank cells (tabs at every eighth column)."""
    expected = [l.expandtabs(8) for l in lines]
    shown = report_rows(rows)
    for at in range(len(shown) - len(expected) + 1):
        if all(shown[at + k].startswith(e) and shown[at + k][len(e):len(e) + 1] in ("", " ")
               for k, e in enumerate(expected)):
            return True
    return False


def dhcpcd_times(lab):
    """dhcpcd notes when it got the lease as its lease file's time."""
    written = lab.inside("stat", "-c", "%Y", "/var/lib/dhcpcd/eth0.lease", check=False)
    if written.returncode != 0:
        return None
    obtained = int(written.stdout)
    return obtained, obtained + netns_lab.LEASE_SECONDS


def dhclient_times(lab):
    """dhclient notes when the lease expires, in its last block for eth0."""
    text = lab.inside("cat", "/var/lib/dhcp/dhclient.eth0.leases", check=False).stdout
    blocks = [b for b in re.findall(r"lease \{(.*?)\n\}", text, re.S) if 'interface "eth0";' in b]
    if not blocks:
        return None
    found = re.search(r"expire \d (\d+/\d+/\d+ \d+:\d+:\d+);", blocks[-1])
    expires = calendar.timegm(time.strptime(found.group(1), "%Y/%m/%d %H:%M:%S"))
    return expires - netns_lab.LEASE_SECONDS, expires


def networkd_times(lab):
    """networkd writes its lease file anew for every lease it gets."""
    index = lab.ip_json("link", "show", "dev", "eth0")[0]["ifindex"]
    written = lab.inside("stat", "-c", "%Y", f"/run/systemd/netif/leases/{index}", check=False)
    if written.returncode != 0:
        return None
    obtained = int(written.stdout)
    return obtained, obtained + netns_lab.LEASE_SECONDS


def networkmanager_times(lab):
    """NetworkManager notes when the lease expires, and for how long it ran."""
    options = lab.nmcli_dhcp4()
    if "expiry" not in options:
        return None
    expires = int(options["expiry"])
    return expires - int(options["dhcp_lease_time"]), expires


# How each client starts, reads its times, whether its release tells the
# server, the program that runs on after a release (none where the client
# ends), whether it keeps the WINS servers.
CLIENTS = {
    "dhcpcd": (Lab.start_dhcpcd, dhcpcd_times, True, None, True),
    "dhcpcd manager": (Lab.start_dhcpcd_manager, dhcpcd_times, True, "dhcpcd", True),
    "dhclient": (Lab.start_dhclient, dhclient_times, True, None, True),
    "systemd-networkd": (Lab.start_networkd, networkd_times, False, "systemd-networkd", False),
    "NetworkManager": (Lab.start_networkmanager, networkmanager_times, False, "NetworkManager", True),
}
# The client programs as they run.
PROGRAMS = {"dhcpcd", "dhclient", "systemd-networkd", "NetworkManager"}
# A managed adapter without a lease has the platform's zero for both times.
NO_LEASE_TIME = lease_text(0)


class OnScreen(unittest.TestCase):
    """A lab of its own, read on the screen rather than by the probe, and
    Pelmora started in it on a tmux screen."""
    maxDiff = None
    pelmora = None  # the binary, from the command line

    def setUp(self):
        self.lab = Lab(None)
        self.addCleanup(self.lab.close)
        self.screen = Screen(self.lab.tmp)
        self.addCleanup(self.screen.close)

    def launch(self, user=None):
        """Pelmora as root or as the user (a uid); its panel once drawn."""
        runtime = f"{self.lab.tmp}/runtime"
        os.mkdir(runtime, 0o700)
        as_user = []
        if user:
            os.chown(runtime, user, user)
            as_user = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"]
        self.screen.start([*self.lab.enter(), *as_user, "env", f"XDG_RUNTIME_DIR={runtime}",
                           *[f"{k}={v}" for k, v in UTF8.items()], self.pelmora])
        return self.screen.wait(lambda rows: "Stats..." in "\n".join(rows) and "Lease expires" in "\n".join(rows))


class PelmoraOnScreen(OnScreen):
    def setUp(self):
        super().setUp()
        # The resolver's servers, as a client's hook would have written them.
        self.lab.write_inside("/etc/resolv.conf", "".join(f"nameserver {d}\n" for d in netns_lab.DNS))

    def expected_panel(self, times, keeps_wins=True):
        """The panel for the lease of these times, or without a lease (None)."""
        view = kernel_view(self.lab)
        (address, mask), = view["addresses"]
        shown = {"adapter": "eth0", "Adapter address": view["hw"].upper().replace(":", "-"),
                 "IP address": address, "Subnet mask": mask, "Default gateway": view["gateways"][-1]}
        if times:
            wins = netns_lab.WINS if keeps_wins else ["", ""]
            shown.update({"DHCP server": netns_lab.SERVER, "Primary WINS": wins[0], "Secondary WINS": wins[1],
                          "Lease obtained": lease_text(times[0]), "Lease expires": lease_text(times[1])})
        else:
            shown.update({"DHCP server": "", "Primary WINS": "", "Secondary WINS": "",
                          "Lease obtained": NO_LEASE_TIME, "Lease expires": NO_LEASE_TIME})
        return shown

    def assert_server_agrees(self, shown):
        """dnsmasq's lease file holds the shown address, expiring when the panel says."""
        leases = self.lab.dnsmasq_leases()
        self.assertEqual([l[2] for l in leases], [shown["IP address"]], leases)
        self.assertLessEqual(abs(lease_seconds(shown["Lease expires"]) - int(leases[0][0])), SLACK)

    def press(self, button, before):
        """Tab to the button, Enter, and the panel once its fields change."""
        self.screen.tab_to(button)
        self.screen.keys("Enter")
        return panel(self.screen.wait(lambda rows: panel(rows) != before, ANSWER, f"the outcome of {button}"))

    def lease_on_screen(self, client):
        start, times_of, server_told, runs_on, keeps_wins = CLIENTS[client]
        lab, screen = self.lab, self.screen
        start(lab)
        times = lab.wait_for(lambda: times_of(lab))
        self.assertTrue(times, "the client wrote no lease")
        shown = panel(self.launch())
        print(screen.text(), flush=True)
        self.assertEqual(screen.rows()[0].strip(), "Pelmora")
        self.assertEqual(shown, self.expected_panel(times, keeps_wins))
        self.assert_server_agrees(shown)

        time.sleep(2)
        if client == "NetworkManager":
            # No renewal in place: Renew leaves the lease as it is,
            # NetworkManager is not asked, and the notice says so.
            self.screen.tab_to("Renew")
            self.screen.keys("Enter")
            told = screen.wait(lambda rows: rows[23].strip() != "File", 10, "the notice after Renew")
            self.assertEqual(told[23], " File   NetworkManager cannot renew a held lease; use Release, then Renew")
            renewed = panel(told)
            self.assertEqual(renewed, shown)
            self.assertEqual(times_of(lab), times)
        else:
            # Renew: a lease obtained later, the server's record moved with it.
            renewed = self.press("Renew", shown)
            print(screen.text(), flush=True)
            again = times_of(lab)
            self.assertEqual(renewed, self.expected_panel(again, keeps_wins))
            self.assertGreater(lease_seconds(renewed["Lease obtained"]), lease_seconds(shown["Lease obtained"]))
            self.assertEqual(lease_seconds(renewed["Lease expires"]) - lease_seconds(renewed["Lease obtained"]),
                             netns_lab.LEASE_SECONDS)
        self.assert_server_agrees(renewed)

        # The report names the resolver's two servers, the host and its
        # address; WINS servers from a lease make the node hybrid.
        screen.tab_to("Stats...")
        screen.keys("Enter")
        report = screen.wait(lambda rows: rows[0].strip().startswith("Pelmora Statistics"), 10, "the report")
        print("\n".join(report), flush=True)
        host = lab.inside("uname", "-n").stdout.strip()
        self.assertTrue(report_has(report, ["Current IP", f"  {host}", f"  {renewed['IP address']}"]),
                        "\n".join(report))
        self.assertTrue(report_has(report, [f"  Host Name:\t{host}", f"  DNS Servers:\t{netns_lab.DNS[0]}",
                                            f"  ---\t\t{netns_lab.DNS[1]}",
                                            "  Node Type:\t" + ("Hybrid" if keeps_wins else "Broadcast")]),
                        "\n".join(report))
        screen.keys("Escape")
        back = screen.wait(lambda rows: rows[0].strip() == "Pelmora" and "Stats..." in "\n".join(rows),
                           10, "the panel after Esc")
        self.assertEqual(panel(back), renewed)

        # Release: the address and the lease are gone; the adapter is still
        # one a DHCP client manages.
        released_at = time.time()
        gone = self.press("Release", renewed)
        print(screen.text(), flush=True)
        self.assertEqual(gone, self.expected_panel(None))
        self.assertEqual(gone["IP address"], "0.0.0.0")
        if server_told:
            self.assertTrue(lab.wait_for(lambda: lab.dnsmasq_leases() == [], 5), lab.dnsmasq_leases())
        running = set(netns_lab.programs_in(lab.client_ns).values())
        self.assertEqual(PROGRAMS & running, {runs_on} if runs_on else set())
        # dhcpcd removes its lease file; dhclient adds a block that ends at the release.
        after = times_of(lab)
        if client.startswith("dhcpcd"):
            self.assertIsNone(after)
        elif client == "dhclient":
            self.assertLessEqual(abs(after[1] - released_at), SLACK)

        # Renew after Release: the same client gets a lease again.
        time.sleep(2)
        back = self.press("Renew", gone)
        print(screen.text(), flush=True)
        self.assertEqual(back, self.expected_panel(times_of(lab), keeps_wins))
        self.assertGreater(lease_seconds(back["Lease obtained"]), lease_seconds(renewed["Lease obtained"]))
        self.assert_server_agrees(back)

        # F10, Close: Pelmora ends with 1.
        screen.keys("F10")
        screen.wait(lambda rows: all(m in "\n".join(rows) for m in MENU), 10, "the File menu")
        menu = screen.styled()
        screen.keys("Up")  # from the first item to the last, Close
        screen.wait(lambda rows: screen.styled() != menu, 5, "the highlight on Close")
        screen.keys("Enter")
        self.assertEqual(screen.exit_code(), 1, screen.text())

    def test_dhcpcd(self):
        self.lease_on_screen("dhcpcd")

    def test_dhcpcd_manager(self):
        self.lease_on_screen("dhcpcd manager")

    def test_dhclient(self):
        self.lease_on_screen("dhclient")

    def test_networkd(self):
        self.lease_on_screen("systemd-networkd")

    def test_networkmanager(self):
        self.lease_on_screen("NetworkManager")


if __name__ == "__main__":
    OnScreen.pelmora = sys.argv.pop(1)
    unittest.main(verbosity=2)
