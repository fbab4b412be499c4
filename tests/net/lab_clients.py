"""The seven DHCP clients of the lease-life labs behind the same few calls:
start one in a lab, read its own view of eth0's lease (what the client
itself records, never Pelmora's reading of it), and renew, release and
renew after a release with the client's own tools, as a user would.

A view: address, server, obtained and expires in seconds since the epoch
(expires None: infinite; obtained/expires None where the client records
no time), lease the lease time it was told. The kernel's lifetimes are
read apart (kernel_times): they are what networkd sets and the only record
of its renewals."""

import calendar
import json
import os
import re
import signal
import socket
import subprocess
import sys
import time

import netns_lab
from netns_lab import HERE, Lab

INFINITE = 0xFFFFFFFF
ADDRESS_TIMES = os.path.join(HERE, "address_times.py")


def jiffies_offset():
    """Seconds to add to boot time + tstamp / 100 to get the moment an
    address was set: the kernel's time stamps count jiffies, which stand a
    constant fraction of a second behind CLOCK_MONOTONIC. Measured on an
    address of a network namespace of its own; the median of five."""
    script = ("import json,subprocess,sys,time\n"
              "out=[]\n"
              "for i in range(5):\n"
              " subprocess.run(['ip','addr','flush','dev','lo'],check=True)\n"
              " t=time.clock_gettime(time.CLOCK_MONOTONIC)\n"
              " subprocess.run(['ip','addr','add',f'198.18.255.{i+1}/32','dev','lo','valid_lft','60','preferred_lft','60'],check=True)\n"
              f" d=json.loads(subprocess.run([sys.executable,{ADDRESS_TIMES!r},'lo'],capture_output=True,text=True,check=True).stdout)\n"
              " out.append(t-d['addresses'][0]['tstamp']/100)\n"
              "print(sorted(out)[2])\n")
    return float(netns_lab.run("unshare", "-n", sys.executable, "-c", script).stdout)


def kernel_times(lab, address, offset):
    """The kernel's record of an address on eth0: its IFA_CACHEINFO, the
    moment it was last set (boot time + tstamp + offset, a float), the
    moment its valid lifetime ends (None: forever), and the moment
    CLOCK_BOOTTIME read 0."""
    dump = json.loads(lab.inside(sys.executable, ADDRESS_TIMES, "eth0").stdout)
    for a in dump["addresses"]:
        if a.get("local") == address:
            boot = dump["realtime"] - dump["monotonic"]
            set_at = boot + a["tstamp"] / 100 + offset
            ends = None if a["valid"] == INFINITE else dump["realtime"] + a["valid"]
            return {"cacheinfo": a, "boot": boot, "boottime_zero": dump["realtime"] - dump["boottime"], "set": set_at,
                    "ends": ends}
    return None


def eth0_address(lab):
    for entry in lab.ip_json("-4", "addr", "show", "dev", "eth0"):
        for a in entry.get("addr_info", []):
            return a["local"]
    return None


def mtime(lab, path):
    out = lab.inside("stat", "-c", "%.9Y", path, check=False).stdout.strip()
    return float(out) if out else None


class Client:
    name = ""
    shown_as = None  # Pelmora's name of the client, where it is not name
    program = ""
    renews_in_place = True  # an own request that renews the held lease
    tells_server = True  # its release sends a DHCPRELEASE
    keeps_wins = True

    def start(self, lab):
        raise NotImplementedError

    def view(self, lab):
        raise NotImplementedError

    def renew(self, lab):
        raise NotImplementedError

    def release(self, lab):
        raise NotImplementedError

    def again(self, lab):
        raise NotImplementedError


DHCP_COOKIE = bytes([99, 130, 83, 99])


def dhcp_options(message):
    """The options of a DHCP message (a dhcpcd lease file is the server's
    reply as it came), code -> bytes, an option given in parts joined; None
    for what is no DHCP message. A message cut short keeps the options
    whole before the cut."""
    if len(message) < 240 or message[236:240] != DHCP_COOKIE:
        return None
    options, at = {}, 240
    while at < len(message) and message[at] != 255:
        if message[at] == 0:
            at += 1
            continue
        if at + 2 > len(message) or at + 2 + message[at + 1] > len(message):
            break
        code, end = message[at], at + 2 + message[at + 1]
        options[code] = options.get(code, b"") + message[at + 2:end]
        at = end
    return options


def addresses(data):
    return [socket.inet_ntoa(data[i:i + 4]) for i in range(0, len(data) - 3, 4)]


class Dhcpcd(Client):
    """dhcpcd for eth0 alone: it ends with its release."""

    name = "dhcpcd"
    program = "dhcpcd"
    LEASE_FILE = "/var/lib/dhcpcd/eth0.lease"

    def start(self, lab):
        lab.start_dhcpcd()

    def view(self, lab):
        # dhcpcd's own record: the lease file it wrote and the time it wrote
        # it, read as root. Never asked of the daemon (-U): dhcpcd 9.4.1's -U
        # of an interface its manager holds no lease for leaves the
        # manager's control socket answering no request after it, and a
        # release can come between any look at the lease and the -U.
        written = lab.file_inside(self.LEASE_FILE)
        options = dhcp_options(written[0]) if written else None
        if not options or 51 not in options:
            return None
        address = socket.inet_ntoa(written[0][16:20])
        if eth0_address(lab) != address:
            return None
        lease = int.from_bytes(options[51], "big")
        obtained = int(written[1])
        return {"address": address, "server": addresses(options[54])[0] if 54 in options else None, "lease": lease,
                "obtained": obtained, "expires": None if lease == INFINITE else obtained + lease,
                "wins": addresses(options.get(44, b""))}

    def renew(self, lab):
        lab.inside("dhcpcd", "-4", "-n", "eth0")

    def release(self, lab):
        lab.inside("dhcpcd", "-4", "-k", "eth0")

    def again(self, lab):
        lab.inside("dhcpcd", "-4", "eth0")


# dhcpcd's command line sends its words each ended by a NUL, the last one
# by a newline and a NUL, and a "--version" the manager answers, so that
# the reply is known to be whole.
MANAGER_REQUEST = """import socket, sys
words = sys.argv[1:]
s = socket.socket(socket.AF_UNIX)
s.connect("/run/dhcpcd/sock")
s.sendall(b"".join(w.encode() + (b"\\n" if i == len(words) - 1 else b"") + b"\\0" for i, w in enumerate(words))
          + b"--version\\0")
s.settimeout(1)
try:
    s.recv(4096)
except TimeoutError:
    pass
"""


class DhcpcdManager(Dhcpcd):
    """dhcpcd as the manager of every link. dhcpcd 9.4.1's own command line cannot ask it for one interface: -k
    eth0 finds no daemon of eth0's own ("dhcpcd not running"), -M -k eth0
    stops the whole manager, -4 -n eth0 starts a second dhcpcd. So its
    requests go on its control socket, as the command line sends them,
    with the interface in every place from where the manager's own
    command line ended (it reads the names from there). Only its renewal
    is taken through so: its Release (one interface of the manager's, on
    its control socket) is Pelmora's in the matrix."""

    name = "dhcpcd manager"
    shown_as = "dhcpcd"

    def start(self, lab):
        lab.start_dhcpcd_manager()

    def ask(self, lab, *words):
        lab.inside(sys.executable, "-c", MANAGER_REQUEST, "dhcpcd", *words)

    def renew(self, lab):
        self.ask(lab, "-N", *["eth0"] * 8)


DHCLIENT_TIME = re.compile(r"\d (\d+/\d+/\d+ \d+:\d+:\d+)")


def dhclient_last_lease(text):
    """The last lease block of a dhclient leases file: its options and
    times (renew, rebind, expire: seconds, or None for "never")."""
    blocks = re.findall(r"^lease \{\n(.*?)^\}", text, re.M | re.S)
    if not blocks:
        return None
    lease = {}
    for line in blocks[-1].splitlines():
        line = line.strip().rstrip(";")
        if m := re.match(r"(renew|rebind|expire) (.*)", line):
            t = DHCLIENT_TIME.match(m[2])
            lease[m[1]] = calendar.timegm(time.strptime(t[1], "%Y/%m/%d %H:%M:%S")) if t else None
        elif m := re.match(r"option (\S+) (.*)", line):
            lease[m[1]] = m[2]
        elif m := re.match(r"fixed-address (.*)", line):
            lease["address"] = m[1]
    return lease


class Dhclient(Client):
    name = "dhclient"
    program = "dhclient"
    LEASES = "/var/lib/dhcp/dhclient.eth0.leases"
    PID = "/run/dhclient.eth0.pid"

    def view(self, lab):
        text = lab.inside("cat", self.LEASES, check=False).stdout
        lease = dhclient_last_lease(text)
        if not lease or "address" not in lease or eth0_address(lab) != lease["address"]:
            return None
        seconds = int(lease["dhcp-lease-time"])
        expires = lease.get("expire")
        return {"address": lease["address"], "server": lease.get("dhcp-server-identifier"), "lease": seconds,
                "obtained": None if expires is None else expires - seconds, "expires": expires,
                "wins": lease.get("netbios-name-servers", "").replace(",", " ").split()}

    def start(self, lab):
        lab.start_dhclient()

    def renew(self, lab):
        # dhclient has no renewal in place: stopped without a release and
        # started again, it asks the server to confirm the lease it holds.
        lab.inside("dhclient", "-x", "-sf", "/bin/true", "-pf", self.PID, "eth0")
        lab.start_dhclient()

    def release(self, lab):
        lab.inside("dhclient", "-r", "-sf", f"{HERE}/dhclient-address-only", "-cf", "/dev/null",
                   "-lf", self.LEASES, "-pf", self.PID, "eth0")

    def again(self, lab):
        lab.start_dhclient()


class Networkd(Client):
    """systemd-networkd: its lease file tells the lease as last written
    (it is not rewritten when a renewal brings the same lease), the
    kernel's lifetimes when it was last renewed."""

    name = "systemd-networkd"
    program = "systemd-networkd"
    tells_server = False
    keeps_wins = False

    def __init__(self, offset):
        self.offset = offset

    def start(self, lab):
        lab.start_networkd()

    def lease_file(self, lab):
        index = lab.ip_json("link", "show", "dev", "eth0")[0]["ifindex"]
        return f"/run/systemd/netif/leases/{index}"

    def view(self, lab):
        text = lab.inside("cat", self.lease_file(lab), check=False).stdout
        fields = dict(line.split("=", 1) for line in text.splitlines() if "=" in line and not line.startswith("#"))
        if "ADDRESS" not in fields or eth0_address(lab) != fields["ADDRESS"]:
            return None
        k = kernel_times(lab, fields["ADDRESS"], self.offset)
        lease = int(fields["LIFETIME"]) if "LIFETIME" in fields else INFINITE
        obtained = int(k["set"]) if k else None
        return {"address": fields["ADDRESS"], "server": fields.get("SERVER_ADDRESS"), "lease": lease,
                "obtained": obtained,
                "expires": None if lease == INFINITE or obtained is None else obtained + lease,
                "wins": [], "file_written": int(mtime(lab, self.lease_file(lab)) or 0)}

    def renew(self, lab):
        lab.inside("networkctl", "renew", "eth0")

    def release(self, lab):
        lab.inside("networkctl", "down", "eth0")

    def again(self, lab):
        lab.inside("networkctl", "up", "eth0")


class NetworkManager(Client):
    """NetworkManager has no renewal in place: connect is refused while it
    holds a lease; its release is a disconnect."""

    name = "NetworkManager"
    program = "NetworkManager"
    renews_in_place = False
    tells_server = False  # 1.42's disconnect sends no DHCPRELEASE

    def start(self, lab):
        lab.start_networkmanager()

    def view(self, lab):
        o = lab.nmcli_dhcp4()
        if "ip_address" not in o:
            return None
        lease = int(o["dhcp_lease_time"])
        expires = int(o["expiry"]) if "expiry" in o else None
        return {"address": o["ip_address"], "server": o.get("dhcp_server_identifier"), "lease": lease,
                "obtained": None if expires is None else expires - lease,
                "expires": None if lease == INFINITE else expires, "wins": o.get("netbios_name_servers", "").split()}

    def release(self, lab):
        lab.inside("nmcli", "device", "disconnect", "eth0")

    def again(self, lab):
        lab.inside("nmcli", "device", "connect", "eth0")


class Udhcpc(Client):
    """busybox udhcpc: no lease file; what it told its script, with the
    moment the script was told."""

    name = "udhcpc"
    program = "busybox"

    def start(self, lab):
        lab.start_udhcpc()

    def view(self, lab):
        events = [e for e in lab.udhcpc_events() if e["event"] in ("bound", "renew", "deconfig", "leasefail")]
        if not events or events[-1]["event"] not in ("bound", "renew") or eth0_address(lab) != events[-1]["ip"]:
            return None
        e = events[-1]
        lease = int(e["lease"])
        obtained = int(float(e["time"]))
        return {"address": e["ip"], "server": e.get("serverid"), "lease": lease, "obtained": obtained,
                "expires": None if lease == INFINITE else obtained + lease, "wins": e.get("wins", "").split()}

    def signal(self, lab, which):
        # The labs make no pid namespace: the pid file's pid is the machine's.
        os.kill(lab.udhcpc_pid(), which)

    def renew(self, lab):
        self.signal(lab, signal.SIGUSR1)

    def release(self, lab):
        self.signal(lab, signal.SIGUSR2)

    def again(self, lab):
        self.signal(lab, signal.SIGUSR1)


class Connman(Client):
    """ConnMan: its bus tells address and method, no lease times; connect
    and disconnect of eth0's service."""

    name = "ConnMan"
    program = "connmand"
    renews_in_place = False

    def start(self, lab):
        lab.start_connman()

    def service_path(self, lab):
        for path, props in lab.connman_services():
            if props.get("Ethernet", {}).get("Interface") == "eth0":
                return path
        return None

    def view(self, lab):
        s = lab.connman_service()
        if not s or s["State"] not in ("ready", "online") or not s["IPv4"].get("Address"):
            return None
        return {"address": s["IPv4"]["Address"], "server": None, "lease": None, "obtained": None,
                "expires": None, "wins": []}

    def call(self, lab, method):
        lab.inside("busctl", "--system", "--timeout=30", "call", "net.connman", self.service_path(lab),
                   "net.connman.Service", method)

    def release(self, lab):
        self.call(lab, "Disconnect")

    def again(self, lab):
        self.call(lab, "Connect")


def clients(offset):
    """Every client of the matrix, by name."""
    return {c.name: c for c in (Dhcpcd(), DhcpcdManager(), Dhclient(), Networkd(offset), NetworkManager(),
                                Udhcpc(), Connman())}
