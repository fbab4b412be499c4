"""The DHCP servers of the lease-life labs, each run by hand in a lab's
server namespace (never as a service of the machine) and each with a
reader of its own lease record: dnsmasq's lease file, ISC Kea's memfile
CSV and ISC dhcpd's dhcpd.leases. Each serves eth0's 198.18.0.0/24 with the
lab's router, DNS and WINS servers (the last two sent whether asked for or
not, as the dnsmasq lab does) and a short lease, or an infinite one.

A record: address, client (hardware address), obtained and expires in
seconds since the epoch (expires None for an infinite lease), as the
server wrote them. Usage of a server: Lab(probe, server=Kea()); then
lab.server.leases()."""

import calendar
import csv
import json
import os
import re
import time
from dataclasses import dataclass

import netns_lab

LEASE = 60  # seconds: a client renews by itself 30 s after each lease (dnsmasq: 120, its least)
POOL = ("198.18.0.100", "198.18.0.150")


@dataclass(frozen=True)
class Record:
    address: str
    client: str
    obtained: int
    expires: int | None  # None: the lease never ends


class Server:
    """What the three have in common: the lease time, the lab once
    started, a name for logs and cases."""

    name = ""

    def __init__(self, lease=LEASE):
        self.lease = lease  # None: infinite
        self.lab = None

    def start(self, lab):
        self.lab = lab
        self._start(lab)

    def path(self, name):
        return f"{self.lab.tmp}/{name}"

    def held(self):
        """The lease the server holds for eth0's client now, if any (the
        pool has one client)."""
        now = time.time()
        live = [r for r in self.leases() if r.expires is None or r.expires > now]
        return live[-1] if live else None


class Dnsmasq(Server):
    """dnsmasq's lease file has a line per lease, "EXPIRY MAC IP NAME ID",
    expiry 0 for an infinite lease; it keeps no obtained time: the server's
    lease time is the lab's own."""

    name = "dnsmasq"

    def __init__(self, lease=120):
        super().__init__(lease)

    def _start(self, lab):
        lease = "infinite" if self.lease is None else str(self.lease)
        lab.start_server(
            f"exec dnsmasq -k --conf-file=/dev/null --pid-file={self.path('dnsmasq.pid')} --no-resolv --no-hosts "
            f"--port=0 --interface=eth0 --bind-interfaces --dhcp-authoritative --log-dhcp --log-facility=- "
            f"--dhcp-range={POOL[0]},{POOL[1]},255.255.255.0,{lease} "
            f"--dhcp-option=option:router,{netns_lab.SERVER} "
            f"--dhcp-option-force=option:dns-server,{','.join(netns_lab.DNS)} "
            f"--dhcp-option-force=option:netbios-ns,{','.join(netns_lab.WINS)} "
            f"--dhcp-leasefile={self.path('dnsmasq.leases')}", self.name)

    def leases(self):
        try:
            with open(self.path("dnsmasq.leases")) as f:
                lines = [line.split() for line in f if line.strip()]
        except FileNotFoundError:
            return []
        records = []
        for expiry, mac, address, *_ in lines:
            expires = None if expiry == "0" else int(expiry)
            obtained = None if expires is None else expires - self.lease
            records.append(Record(address, mac, obtained, expires))
        return records


class Kea(Server):
    """ISC Kea's DHCPv4 server with its memfile lease database: a CSV file
    with a header line, one line appended per change of a lease (the last
    line of an address is its state; a release or expiry leaves a line with
    valid_lifetime 0 or state 2), expire = the time of the last renewal +
    valid_lifetime; an infinite lease has valid_lifetime 0xFFFFFFFF."""

    name = "kea"

    def _start(self, lab):
        lifetime = 0xFFFFFFFF if self.lease is None else self.lease
        config = {"Dhcp4": {
            "interfaces-config": {"interfaces": ["eth0"], "dhcp-socket-type": "raw"},
            "lease-database": {"type": "memfile", "persist": True, "name": self.path("kea-leases4.csv"),
                               "lfc-interval": 0},
            "valid-lifetime": lifetime, "min-valid-lifetime": lifetime, "max-valid-lifetime": lifetime,
            "authoritative": True,
            "subnet4": [{
                "id": 1, "subnet": "198.18.0.0/24", "pools": [{"pool": f"{POOL[0]} - {POOL[1]}"}],
                "option-data": [
                    {"name": "routers", "data": netns_lab.SERVER},
                    {"name": "domain-name-servers", "data": ", ".join(netns_lab.DNS), "always-send": True},
                    {"name": "netbios-name-servers", "data": ", ".join(netns_lab.WINS), "always-send": True},
                ]}],
            "loggers": [{"name": "kea-dhcp4", "output_options": [{"output": "stdout"}], "severity": "INFO"}],
        }}
        with open(self.path("kea-dhcp4.conf"), "w") as f:
            json.dump(config, f, indent=1)
        # Its pid and lock files in the lab's folder, not the machine's /run.
        env = dict(os.environ, KEA_PIDFILE_DIR=lab.tmp, KEA_LOCKFILE_DIR=lab.tmp)
        lab.start_server(f"exec kea-dhcp4 -c {self.path('kea-dhcp4.conf')}", self.name, env=env)

    def leases(self):
        try:
            with open(self.path("kea-leases4.csv")) as f:
                rows = list(csv.DictReader(f))
        except FileNotFoundError:
            return []
        state = {}
        for row in rows:
            state[row["address"]] = row
        records = []
        for address, row in state.items():
            valid, expire = int(row["valid_lifetime"]), int(row["expire"])
            if valid == 0 or row["state"] != "0":
                continue  # released, declined or expired
            if valid == 0xFFFFFFFF:
                records.append(Record(address, row["hwaddr"], expire - valid, None))
            else:
                records.append(Record(address, row["hwaddr"], expire - valid, expire))
        return records


DHCPD_TIME = re.compile(r"\s*(starts|ends|cltt) (?:\d (\d+/\d+/\d+ \d+:\d+:\d+)|never);")


class Dhcpd(Server):
    """ISC dhcpd 4.4 with its leases file: a "lease ADDRESS { ... }" block
    appended per change (the last block of an address is its state), times
    in UTC to the second: starts, ends ("ends never;" for an infinite
    lease), cltt; "binding state active" while it is held."""

    name = "dhcpd"

    def _start(self, lab):
        lease = "infinite" if self.lease is None else str(self.lease)
        with open(self.path("dhcpd.conf"), "w") as f:
            f.write(
                f"default-lease-time {lease};\nmax-lease-time {lease};\nauthoritative;\n"
                # Each renewal written down: by default a renewal within 25 %
                # of the lease's age gets the lease's remaining time and
                # leaves the leases file as it was.
                "dhcp-cache-threshold 0;\n"
                "ddns-update-style none;\n"
                # DNS and WINS whether the client asks for them or not.
                "option dhcp-parameter-request-list = concat(option dhcp-parameter-request-list, 06, 2c);\n"
                f"subnet 198.18.0.0 netmask 255.255.255.0 {{\n  range {POOL[0]} {POOL[1]};\n"
                f"  option routers {netns_lab.SERVER};\n"
                f"  option domain-name-servers {', '.join(netns_lab.DNS)};\n"
                f"  option netbios-name-servers {', '.join(netns_lab.WINS)};\n}}\n")
        open(self.path("dhcpd.leases"), "w").close()
        lab.start_server(f"exec dhcpd -f -d -4 -cf {self.path('dhcpd.conf')} -lf {self.path('dhcpd.leases')} "
                         f"-pf {self.path('dhcpd.pid')} eth0", self.name)

    def leases(self):
        try:
            with open(self.path("dhcpd.leases")) as f:
                text = f.read()
        except FileNotFoundError:
            return []
        state = {}
        for address, body in re.findall(r"^lease (\S+) \{\n(.*?)^\}", text, re.M | re.S):
            fields = {}
            for line in body.splitlines():
                if m := DHCPD_TIME.match(line):
                    fields[m[1]] = None if m[2] is None else calendar.timegm(time.strptime(m[2], "%Y/%m/%d %H:%M:%S"))
                elif m := re.match(r"\s*binding state (\w+);", line):
                    fields["state"] = m[1]
                elif m := re.match(r"\s*hardware ethernet (\S+);", line):
                    fields["hw"] = m[1]
            state[address] = fields
        return [Record(a, f.get("hw", ""), f["starts"], f["ends"])
                for a, f in state.items() if f.get("state") == "active"]


SERVERS = {"dnsmasq": Dnsmasq, "kea": Kea, "dhcpd": Dhcpd}
