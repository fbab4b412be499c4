"""What comes from outside cannot hold Pelmora up or forge what it shows,
in labs of this test's own (netns_lab: network, mount and UTS namespaces):
- a system bus that takes the connection and answers nothing, or answers
  the authentication and then nothing: --json and the screen (the panel,
  F10) come within a few seconds, not after the bus library's 90;
- a name server that takes every query and answers none (where
  systemd-resolved's stub would be), with the resolver told to wait 30 s
  five times: the machine's own name is
  answered at once from the kernel's addresses (127.0.0.2 when it has
  none), in --report and on the screen; another name is given up within
  its bound, with the busy mark shown meanwhile;
- a host name with a line feed and a tab: one line of the report, on the
  screen and in --report, never a line of its own.
Usage: netns_outside_test.py PELMORA NET_PROBE (as root)."""

import json
import os
import secrets
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

sys.dont_write_bytecode = True  # the labs it imports leave nothing in the source tree
import netns_lab  # noqa: E402
from netns_lab import Lab  # noqa: E402
from netns_screen_test import MENU, UTF8, Screen, report_rows  # noqa: E402

PELMORA = None
PROBE = None
# Far more than the bound of one wait (2 s an exchange with the bus, 5 s a
# name's look-up), far less than what the libraries would wait by their
# own defaults (90 s; 150 s by the resolver options below).
PATIENCE = 12
SILENT_RESOLVER = "nameserver 127.0.0.53\noptions timeout:30 attempts:5\n"
HOSTILE_NAME = "pb\n  DNS Servers:\t6.6.6.6"
STAND_IN = "\u00b7"  # what a control character is shown as


class NoDhcpServer:
    """The lab's server side stays without a DHCP server: addresses here
    are the test's own."""

    def start(self, lab):
        pass


# A name server that takes every query and never answers, where
# systemd-resolved's local stub would listen (UDP and TCP).
SILENT_NAME_SERVER = ("import socket, sys\n"
                      "u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); u.bind((sys.argv[1], 53))\n"
                      "t = socket.socket(); t.bind((sys.argv[1], 53)); t.listen(64)\n"
                      "while True: u.recv(4096)\n")
NAME_SERVER = "127.0.0.53"


class StallingBus:
    """A system bus socket in the lab's folder that takes connections and
    then answers nothing at all (never even accepted), or answers the
    authentication (OK, AGREE_UNIX_FD) and then nothing, Hello included."""

    def __init__(self, path, authenticate):
        self.address = f"unix:path={path}"
        self.heard = b""
        self.listening = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listening.bind(path)
        self.listening.listen(128)
        self.connections = []
        if authenticate:
            threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                c, _ = self.listening.accept()
            except OSError:
                return  # closed
            self.connections.append(c)
            threading.Thread(target=self._authenticate, args=(c,), daemon=True).start()

    def _authenticate(self, c):
        answered = False
        while True:
            try:
                data = c.recv(4096)
            except OSError:
                return
            if not data:
                return
            self.heard += data
            if not answered and b"AUTH" in self.heard:
                c.sendall(b"OK 0123456789abcdef0123456789abcdef\r\nAGREE_UNIX_FD\r\n")
                answered = True

    def close(self):
        for s in [self.listening, *self.connections]:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()


class OutsideLab(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.lab = Lab(None, server=NoDhcpServer())
        self.addCleanup(self.lab.close)
        self.lab.write_inside("/etc/resolv.conf", SILENT_RESOLVER)
        server = self.lab.start_inside(sys.executable, "-c", SILENT_NAME_SERVER, NAME_SERVER, log="names.log")

        def listening():
            try:
                with open(f"/proc/{server.pid}/net/udp") as udp:
                    return any(line.split()[1] == "3500007F:0035" for line in list(udp)[1:])
            except OSError:
                return False

        if not self.lab.wait_for(listening, 10):
            raise RuntimeError(f"the silent name server did not start (exit {server.poll()})")
        # A name no hosts file knows: only the machine can answer it.
        self.host = f"pelmora-lab-{secrets.token_hex(4)}"
        self.set_host_name(self.host)

    def set_host_name(self, name):
        self.lab.inside(sys.executable, "-c", "import socket, sys; socket.sethostname(sys.argv[1])", name)

    def pelmora(self, *args, env=None):
        """A no-screen run in the lab, given PATIENCE seconds; its output."""
        command = [*self.lab.enter(), "env", *[f"{k}={v}" for k, v in (env or {}).items()], PELMORA, *args]
        try:
            r = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.fail(f"pelmora {' '.join(args)} did not end within {PATIENCE} s")
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def probe(self, *args):
        """net_probe in the lab, given PATIENCE seconds; its JSON."""
        try:
            r = subprocess.run([*self.lab.enter(), PROBE, *args], capture_output=True, text=True, timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.fail(f"net_probe {' '.join(args)} did not end within {PATIENCE} s")
        return json.loads(r.stdout)

    def screen(self, env=None):
        """Pelmora on a terminal of its own in the lab, once its panel has
        come."""
        folder = tempfile.mkdtemp(dir=self.lab.tmp)
        screen = Screen(folder)
        self.addCleanup(screen.close)
        runtime = f"{folder}/runtime"
        os.mkdir(runtime, 0o700)
        settings = {"XDG_RUNTIME_DIR": runtime, **UTF8, **(env or {})}
        screen.start([*self.lab.enter(), "env", *[f"{k}={v}" for k, v in settings.items()], PELMORA])
        screen.wait(lambda rows: "Stats..." in "\n".join(rows) and "Lease expires" in "\n".join(rows), PATIENCE,
                    "the panel")
        return screen

    def report_on_screen(self, screen):
        screen.tab_to("Stats...")
        screen.keys("Enter")
        rows = screen.wait(lambda rows: rows[0].strip().startswith("Pelmora Statistics"), PATIENCE, "the report")
        # Without the scroll bar at the right.
        return [r.rstrip().rstrip("\u2588\u2591").rstrip() for r in report_rows(rows)]

    def current_ip(self, lines):
        """The two lines under "Current IP": the host name and its address."""
        self.assertIn("Current IP", lines, "\n".join(lines))
        at = lines.index("Current IP")
        return lines[at + 1:at + 3]

    def close_by_menu(self, screen):
        screen.keys("F10")
        screen.wait(lambda rows: all(m in "\n".join(rows) for m in MENU), PATIENCE, "the File menu")
        menu = screen.styled()
        screen.keys("Up")  # from the first item to the last, Close
        screen.wait(lambda rows: screen.styled() != menu, 5, "the highlight on Close")
        screen.keys("Enter")
        self.assertEqual(screen.exit_code(), 1, screen.text())

    def test_a_bus_that_answers_nothing(self):
        self.lab.inside("ip", "addr", "add", "198.18.0.50/24", "dev", "eth0")
        for authenticate in (False, True):
            with self.subTest(authenticate=authenticate):
                path = f"{self.lab.tmp}/bus-{int(authenticate)}.socket"
                bus = StallingBus(path, authenticate)
                try:
                    env = {"DBUS_SYSTEM_BUS_ADDRESS": bus.address}
                    records = json.loads(self.pelmora("--json", env=env))
                    [eth0] = [r for r in records if r["name"] == "eth0"]
                    self.assertEqual(eth0["addresses"][0]["address"], "198.18.0.50")
                    self.assertIsNone(eth0["dhcp_client"])
                    self.close_by_menu(self.screen(env))
                    if authenticate:
                        self.assertIn(b"BEGIN\r\n", bus.heard)
                finally:
                    bus.close()

    def test_the_own_name_needs_no_name_server(self):
        lab = self.lab
        # No address on a link that is up (one on a link that is down):
        # 127.0.0.2, at once.
        lab.inside("ip", "link", "add", "lab-down", "type", "veth", "peer", "name", "lab-down1")
        lab.inside("ip", "addr", "add", "198.18.5.5/24", "dev", "lab-down")
        self.assertEqual(self.current_ip(self.pelmora("--report").split("\n")), [f"  {self.host}", "  127.0.0.2"])
        self.assertEqual(self.current_ip(self.report_on_screen(self.screen())), [f"  {self.host}", "  127.0.0.2"])
        # The report's address: of the link that is up.
        lab.inside("ip", "addr", "add", "198.18.0.50/24", "dev", "eth0")
        self.assertEqual(self.current_ip(self.pelmora("--report").split("\n")), [f"  {self.host}", "  198.18.0.50"])
        # Every address of the machine's, as nss-myhostname orders them:
        # global scope before link scope, then by address.
        lab.inside("ip", "addr", "add", "198.18.0.9/24", "dev", "eth0")
        lab.inside("ip", "addr", "add", "198.18.7.7/24", "dev", "eth0", "scope", "link")
        own = self.probe("host")
        self.assertEqual((own["addresses"], own["busy"]), (["198.18.0.9", "198.18.0.50", "198.18.7.7"], False))

    def test_another_name_is_given_up_within_its_bound(self):
        other = self.probe("host", "printer.lab.example")
        self.assertEqual(other["addresses"], [])
        self.assertTrue(other["busy"], "the busy mark did not come while the look-up waited")

    def test_a_host_name_makes_no_line_of_its_own(self):
        self.lab.inside("ip", "addr", "add", "198.18.0.50/24", "dev", "eth0")
        self.set_host_name(HOSTILE_NAME)
        shown = HOSTILE_NAME.replace("\n", STAND_IN).replace("\t", STAND_IN)
        out = self.pelmora("--report", env=UTF8)
        lines = out.split("\n")
        self.assertEqual(self.current_ip(lines), [f"  {shown}", "  198.18.0.50"], out)
        self.assertIn(f"  Host Name:\t{shown.split('.')[0]}", lines)
        forged = [l for l in lines if "6.6.6" in l and "pb" + STAND_IN not in l]
        self.assertEqual(forged, [], out)
        screen = self.screen()
        report = self.report_on_screen(screen)
        self.assertEqual(self.current_ip(report), [f"  {shown}", "  198.18.0.50"], "\n".join(report))
        forged = [r for r in report if "6.6.6" in r and "pb" + STAND_IN not in r]
        self.assertEqual(forged, [], "\n".join(report))


if __name__ == "__main__":
    PELMORA = sys.argv.pop(1)
    PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)
