"""The real pelmora's --metrics served by a real node_exporter, inside
network namespaces of this test's own: the shipped service's own commands
(packaging/pelmora-metrics.service.in) run as systemd would run them, as a
user without rights, write the textfile collector's folder of the lab's
own; node_exporter, listening on the namespace's loopback only, serves the
series, and the scraped lease expiry is the DHCP server's record of it,
also for an infinite lease. Interface names of hostile bytes give valid
exposition that node_exporter takes whole, each name its own label.
Usage: netns_metrics_test.py PELMORA SERVICE_FILE (as root)."""

import json
import os
import secrets
import subprocess
import sys
import tempfile
import time
import unittest

from prometheus_client.parser import text_string_to_metric_families

sys.dont_write_bytecode = True  # the labs it imports leave nothing in the source tree
import netns_lab  # noqa: E402
from netns_lab import Lab, run  # noqa: E402

PELMORA = None
SERVICE = None
SLACK = 5  # seconds between what two clocks note for one event
PORT = 9100
TEXTFILES = "/var/lib/prometheus/node-exporter"  # Debian's, private to each lab
# A user id of the range systemd's DynamicUser= takes from; no one's.
DYNAMIC_UID = "61873"
SCRAPE = ("import sys, urllib.request; "
          "sys.stdout.write(urllib.request.urlopen(sys.argv[1], timeout=5).read().decode())")


def unit_commands(binary):
    """What the service file has systemd do: (file its standard output is
    opened on, ExecStart, [(privileged, ExecStartPost)]), the binary's
    name given."""
    out, start, post = None, None, []
    with open(SERVICE) as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            value = value.replace("@PELMORA_BINARY@", binary)
            if key == "StandardOutput":
                out = value.removeprefix("truncate:")
            elif key == "ExecStart":
                start = value.split()
            elif key == "ExecStartPost":
                post.append((value.startswith("+"), value.removeprefix("+").split()))
    return out, start, post


def run_service(enter):
    """Runs the service's commands as systemd does, in the namespaces the
    command line enter enters: the output file opened by root (UMask=0022),
    ExecStart as a user of no one's without capabilities or new privileges
    (DynamicUser=, CapabilityBoundingSet=), the ExecStartPost lines after
    it, those marked + as root. The ExecStart's standard error."""
    out, start, post = unit_commands(PELMORA)
    unprivileged = ["setpriv", f"--reuid={DYNAMIC_UID}", f"--regid={DYNAMIC_UID}", "--clear-groups",
                    "--no-new-privs", "--inh-caps=-all", "--bounding-set=-all"]
    r = subprocess.run([*enter, "sh", "-c", 'umask 022 && exec "$@" >"$0"', out, *unprivileged, *start],
                       capture_output=True, text=True)
    if r.returncode != 0:
        raise AssertionError(f"{start}: exit {r.returncode}: {r.stderr}")
    for privileged, command in post:
        run(*enter, *(command if privileged else unprivileged + command))
    return r.stderr


def pelmora_json(lab):
    return json.loads(lab.inside(PELMORA, "--json").stdout)


def parse(text):
    """family name -> [(labels, value)] of an exposition, as Prometheus's
    own client library reads it."""
    return {f.name: [(s.labels, s.value) for s in f.samples] for f in text_string_to_metric_families(text)}


def promtool_problems(text):
    r = subprocess.run(["promtool", "check", "metrics"], input=text.encode(), capture_output=True)
    return "" if r.returncode == 0 else f"exit {r.returncode}: {r.stdout.decode()}{r.stderr.decode()}"


class NodeExporter:
    """node_exporter with only its textfile collector, on a folder, in the
    namespaces a command line enters, listening on their loopback only."""

    def __init__(self, enter, folder, log):
        self.enter = enter
        self.log = log
        with open(log, "w") as err:
            self.proc = subprocess.Popen(
                [*enter, "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "prometheus-node-exporter",
                 "--collector.disable-defaults", "--collector.textfile", f"--collector.textfile.directory={folder}",
                 f"--web.listen-address=127.0.0.1:{PORT}"], stdout=subprocess.DEVNULL, stderr=err)

    def scrape(self):
        """Its answer at /metrics, parsed, once it serves."""
        deadline = time.monotonic() + 20
        while True:
            r = subprocess.run([*self.enter, sys.executable, "-c", SCRAPE, f"http://127.0.0.1:{PORT}/metrics"],
                               capture_output=True, text=True)
            if r.returncode == 0:
                return parse(r.stdout)
            if self.proc.poll() is not None or time.monotonic() > deadline:
                with open(self.log) as log:
                    raise AssertionError(f"node_exporter does not serve (exit {self.proc.poll()}): {log.read()}")
            time.sleep(0.2)

    def close(self):
        self.proc.kill()
        self.proc.wait(timeout=10)


def one(families, family, **labels):
    """The value of the one series of a family with these labels."""
    found = [v for l, v in families.get(family, []) if all(l.get(k) == x for k, x in labels.items())]
    if len(found) != 1:
        raise AssertionError(f"{family}{labels}: {len(found)} series in {families.get(family)}")
    return found[0]


class Leases(unittest.TestCase):
    """A DHCP client's lease from dnsmasq in the lab, written by the
    service's commands and served by node_exporter."""

    def serve(self, lab):
        """Once eth0 has its lease: the service run, node_exporter started
        on what it wrote and scraped; the scrape and what Pelmora's --json
        says."""
        lease = lambda: next(r for r in pelmora_json(lab) if r["name"] == "eth0")
        self.assertTrue(lab.wait_for(lambda: lease()["lease_obtained_seconds"] is not None), lease())
        lab.inside("mkdir", "-p", TEXTFILES)
        self.assertEqual(run_service(lab.enter()), "")
        exporter = NodeExporter(lab.enter(), TEXTFILES, f"{lab.tmp}/node_exporter.log")
        self.addCleanup(exporter.close)
        scraped = exporter.scrape()
        self.assertEqual(one(scraped, "node_textfile_scrape_error"), 0)
        records = {r["name"]: r for r in pelmora_json(lab)}
        return scraped, records

    def check_finite(self, start, client):
        lab = Lab(None)
        self.addCleanup(lab.close)
        start(lab)
        scraped, records = self.serve(lab)
        [served] = lab.dnsmasq_leases()
        expiry = one(scraped, "pelmora_lease_expiry_timestamp_seconds", name="eth0")
        # The server's record, as close as its clock and the client's note
        # the one acknowledgement; exactly what --json gives.
        self.assertLessEqual(abs(expiry - int(served[0])), SLACK)
        self.assertEqual(expiry, records["eth0"]["lease_expires_seconds"])
        self.assertEqual(one(scraped, "pelmora_lease_obtained_timestamp_seconds", name="eth0"),
                         records["eth0"]["lease_obtained_seconds"])
        self.assertEqual(one(scraped, "pelmora_lease_infinite", name="eth0"), 0)
        self.assertEqual(one(scraped, "pelmora_lease_info", name="eth0", address=served[2],
                             dhcp_server=netns_lab.SERVER), 1)
        self.assertEqual(one(scraped, "pelmora_adapter_info", name="eth0", dhcp_client=client), 1)
        self.assertEqual(one(scraped, "pelmora_dhcp_enabled", name="eth0"), 1)
        view = {e["ifname"]: e for e in lab.ip_json("-4", "addr", "show")}
        for name, entry in view.items():
            if name == "lo":
                continue
            served_addresses = [(l["address"], l["prefix_length"]) for l, _ in scraped["pelmora_address_info"]
                                if l["name"] == name]
            self.assertEqual(served_addresses, [(a["local"], str(a["prefixlen"])) for a in entry["addr_info"]])
        self.assertEqual(one(scraped, "pelmora_default_gateway_info", name="eth0"), 1)
        self.assertEqual([l["gateway"] for l, _ in scraped["pelmora_default_gateway_info"]], [netns_lab.SERVER])
        # What the collector read is one whole file, put in place by a
        # rename: the file systemd wrote to is gone, and a second run
        # replaces the first's file rather than writing into it.
        listing = lambda: lab.inside("ls", "-i", TEXTFILES).stdout.split()
        before = listing()
        self.assertEqual(before[1::2], ["pelmora.prom"])
        run_service(lab.enter())
        after = listing()
        self.assertEqual(after[1::2], ["pelmora.prom"])
        self.assertNotEqual(before[0], after[0])
        mode = lab.inside("stat", "-c", "%a %U", f"{TEXTFILES}/pelmora.prom").stdout.split()
        self.assertEqual(mode, ["644", "root"])
        self.assertEqual(promtool_problems(lab.inside("cat", f"{TEXTFILES}/pelmora.prom").stdout), "")

    def test_dhcpcd(self):
        self.check_finite(Lab.start_dhcpcd, "dhcpcd")

    def test_dhclient(self):
        self.check_finite(Lab.start_dhclient, "dhclient")

    def test_an_infinite_lease(self):
        lab = Lab(None, lease_time="infinite")
        self.addCleanup(lab.close)
        lab.start_dhcpcd()
        scraped, records = self.serve(lab)
        [served] = lab.dnsmasq_leases()
        self.assertEqual(served[0], "0", "dnsmasq's record of a lease that never ends")
        self.assertEqual(one(scraped, "pelmora_lease_expiry_timestamp_seconds", name="eth0"), float("inf"))
        self.assertEqual(one(scraped, "pelmora_lease_infinite", name="eth0"), 1)
        # --json: no expiry, and a field that says it never comes.
        self.assertEqual((records["eth0"]["lease_expires_seconds"], records["eth0"]["lease_infinite"]), (None, True))


# Names the kernel takes: any byte but '/', ':', NUL and blanks, at most
# 15 of them. Some would share a label if bad bytes became U+FFFD.
HOSTILE = [b"\xff\xfe", b"\xef\xbf\xbd\xef\xbf\xbd", b"q\"uo\\te", b"a{b}=c,d#", b"\x1b]0;x\x07", b"\\xFF\\xFE",
           b"caf\xc3\xa9", b"del\x7f", b"sur\xed\xb2\x80", b"cut\xe2\x82", b"\xc2\x9b31m", b"fifteen-bytes-x"]


def expected_label(name):
    """A name's label value by the rule pelmora(1) gives: UTF-8 without
    control characters as it is, else each byte that is not or is one as
    \\xNN, each backslash doubled, and " (escaped)" after."""
    try:
        text = name.decode("utf-8")
        if not any(ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F for c in text):
            return text
    except UnicodeDecodeError:
        pass
    out, at = "", 0
    while at < len(name):
        for length in (1, 2, 3, 4):
            try:
                c = name[at:at + length].decode("utf-8")
                break
            except UnicodeDecodeError:
                c = None
        if c is None or ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F:
            out += f"\\x{name[at]:02X}"
            at += 1
        else:
            out += "\\\\" if c == "\\" else c
            at += len(c.encode())
    return out + " (escaped)"


class HostileNames(unittest.TestCase):
    def test_every_name_is_served_with_a_label_of_its_own(self):
        ns = f"pmmet-{os.getpid()}-{secrets.token_hex(3)}"
        folder = tempfile.mkdtemp(prefix="pelmora-textfiles-")
        run("ip", "netns", "add", ns)
        self.addCleanup(lambda: (netns_lab.end_namespace(ns, time.monotonic() + 30), netns_lab.remove_tree(folder)))
        enter = ["ip", "netns", "exec", ns]
        run("ip", "-n", ns, "link", "set", "lo", "up")
        for a, b in zip(HOSTILE[0::2], HOSTILE[1::2]):
            r = subprocess.run([b"ip", b"-n", ns.encode(), b"link", b"add", b"name", a, b"type", b"veth", b"peer",
                                b"name", b], capture_output=True)
            self.assertEqual(r.returncode, 0, (a, b, r.stderr))
        text = subprocess.run([*enter, PELMORA, "--metrics"], capture_output=True, check=True).stdout
        self.assertEqual(promtool_problems(text.decode()), "")
        self.assertNotIn(b"\x1b", text)
        with open(f"{folder}/pelmora.prom", "wb") as f:
            f.write(text)
        os.chmod(folder, 0o755)
        # Its log beside: the collector reads *.prom files only.
        exporter = NodeExporter(enter, folder, f"{folder}/node_exporter.log")
        self.addCleanup(exporter.close)
        scraped = exporter.scrape()
        self.assertEqual(one(scraped, "node_textfile_scrape_error"), 0)
        names = [l["name"] for l, _ in scraped["pelmora_adapter_info"]]
        self.assertEqual(sorted(names), sorted(expected_label(n) for n in HOSTILE))
        self.assertEqual(len(set(names)), len(HOSTILE))


if __name__ == "__main__":
    PELMORA, SERVICE = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main(verbosity=2)
