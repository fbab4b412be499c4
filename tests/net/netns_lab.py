"""A DHCP lab of its own for each test: two network namespaces joined by a
veth pair on 198.18.0.0/24, dnsmasq on the server side, and on the client
side a holder process whose private mount namespace has its own /var/lib,
/run and resolv.conf, and whose own UTS namespace has its own host name, so
DHCP clients and their lease files never reach the machine's. The clients
run with their hooks off: dhcpcd by the lab's own configuration in place
of the machine's (so that one Pelmora starts anew is hook-free too),
dhclient with a script of the lab's. systemd-networkd and NetworkManager
run in the client namespace on a system bus of the lab's own, which can
start no service. Everything is removed again on close, also after a
failure. Everything run in the client's namespaces has the lab's own
XDG_RUNTIME_DIR, so that what Pelmora keeps for the user there (the
releases it remembers) stays in the lab too."""

import json
import os
import secrets
import select
import shutil
import signal
import subprocess
import tempfile
import time

SERVER = "198.18.0.1"
# A second link, eth1, where a lab asks for one: its own subnet and server.
SECOND_SERVER = "198.18.1.1"
DNS = ["198.18.0.2", "198.18.0.3"]
WINS = ["198.18.0.4", "198.18.0.5"]
LEASE_SECONDS = 3600
HERE = os.path.dirname(os.path.abspath(__file__))


def run(*args, check=True, **kw):
    return subprocess.run(list(args), check=check, capture_output=True, text=True, **kw)


def wait_until_ended(pids, seconds):
    """Waits until each process has ended, whoever's child it is (a process
    descriptor becomes readable at its end); those still running at the
    deadline."""
    running = {}
    for pid in pids:
        try:
            running[os.pidfd_open(pid)] = pid
        except ProcessLookupError:
            pass  # gone already
    poller = select.poll()
    for fd in running:
        poller.register(fd, select.POLLIN)
    deadline = time.monotonic() + seconds
    try:
        while running and (left := deadline - time.monotonic()) > 0:
            for fd, _ in poller.poll(left * 1000):
                poller.unregister(fd)
                os.close(fd)
                del running[fd]
        return sorted(running.values())
    finally:
        for fd in running:
            os.close(fd)


# A destination reached through a default route only: no lab puts it on a
# link.
AWAY = "198.18.255.254"


def gateway_used(ip_json, link):
    """The IPv4 gateway Linux sends by from the link, as `ip route get`
    picks it; None where it sends by none. ip_json: a lab's `ip -j`."""
    try:
        routes = ip_json("-4", "route", "get", AWAY, "oif", link)
    except subprocess.CalledProcessError:
        return None  # unreachable from the link
    return routes[0].get("gateway") if routes else None


def used_last(items, used):
    """A chain as the records' chains end: the kernel's order, the entry
    Linux uses (its index, or None) moved last."""
    return items if used is None else items[:used] + items[used + 1:] + [items[used]]


def primary(addr_info):
    """The index of the first address (of `ip -j addr`'s addr_info) that is
    not secondary, or None."""
    return next((i for i, a in enumerate(addr_info) if not a.get("secondary")), None)


def pids_in(namespace):
    """The processes in a network namespace (none once it is gone)."""
    return [int(p) for p in run("ip", "netns", "pids", namespace, check=False).stdout.split()]


def programs_in(namespace):
    """pid -> the name of its program, for every process in a network
    namespace."""
    programs = {}
    for pid in pids_in(namespace):
        try:
            programs[pid] = os.path.basename(os.readlink(f"/proc/{pid}/exe"))
        except OSError:
            pass  # ended meanwhile
    return programs


def end_namespace(namespace, deadline):
    """Kills what runs in a network namespace until nothing does, waiting for
    each end (a killed process is not gone at once, and may have started
    another meanwhile), then deletes the namespace; what still ran at the
    deadline."""
    while time.monotonic() < deadline and (pids := pids_in(namespace)):
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        wait_until_ended(pids, deadline - time.monotonic())
    left = pids_in(namespace)
    run("ip", "netns", "del", namespace, check=False)
    return left


def remove_tree(path):
    """Removes a folder; a file that is already gone is no error."""
    def gone_already(function, name, error):
        if not isinstance(error[1], FileNotFoundError):
            raise error[1]
    shutil.rmtree(path, onerror=gone_already)


# dhcpcd's configuration in the lab, for every dhcpcd started there: no
# hook script, IPv4 only, no waiting on udev, ARP probes or link-local.
DHCPCD_CONF = """script /bin/true
nodev
ipv4only
noarp
noipv4ll
timeout 20
option netbios_name_servers
"""

NETWORKD_NETWORK = """[Match]
Name=eth0

[Network]
DHCP=ipv4
LinkLocalAddressing=no
IPv6AcceptRA=no

[DHCPv4]
UseHostname=no
UseDNS=no
UseNTP=no
"""

NETWORKMANAGER_CONF = """[main]
plugins=keyfile
dhcp=internal
dns=none
rc-manager=unmanaged
hostname-mode=none
no-auto-default=*
auth-polkit=false

[keyfile]
path=/run/lab-nm/connections
unmanaged-devices=*,except:interface-name:eth0
"""

NETWORKMANAGER_CONNECTION = """[connection]
id=lab
type=ethernet
interface-name=eth0

[ipv4]
method=auto

[ipv6]
method=disabled
"""

CONNMAN_CONF = """[General]
EnableOnlineCheck=false
AllowHostnameUpdates=false
AllowDomainnameUpdates=false
PersistentTetheringMode=false
"""


def unwrap(value):
    """A value of busctl's JSON without the variants' signatures."""
    if isinstance(value, dict) and set(value) == {"type", "data"}:
        return unwrap(value["data"])
    if isinstance(value, dict):
        return {k: unwrap(v) for k, v in value.items()}
    if isinstance(value, list):
        return [unwrap(v) for v in value]
    return value


def private_mounts(tmp):
    """Shell commands that give a fresh mount namespace its own lease
    directories, run directory, resolv.conf and dhcpcd configuration."""
    with open(f"{tmp}/dhcpcd.conf", "w") as f:
        f.write(DHCPCD_CONF)
    return (
        "set -e; "
        "mount -t tmpfs pelmora-lib /var/lib; mkdir -p /var/lib/dhcpcd /var/lib/dhcp; "
        "mount -t tmpfs pelmora-run /run; mkdir -p /run/dhcpcd /run/systemd/resolve; "
        "if [ -L /etc/resolv.conf ]; then t=$(readlink -f /etc/resolv.conf); "
        "mkdir -p \"$(dirname \"$t\")\"; touch \"$t\"; fi; "
        f"mount --bind {tmp}/resolv.conf /etc/resolv.conf; "
        f"mount --bind {tmp}/dhcpcd.conf /etc/dhcpcd.conf; "
        "mount --bind /bin/true /usr/lib/dhcpcd/dhcpcd-run-hooks; "
    )


class Lab:
    def __init__(self, probe, host_records=(), second_link=False, server=None, lease_time=LEASE_SECONDS):
        """server: what serves DHCP on eth0 in place of the dnsmasq below,
        an object whose start(lab) starts it through start_server;
        lease_time: the dnsmasq lease's seconds, or "infinite"."""
        self.probe = probe
        self.second_link = second_link
        self.server = server
        self.lease_time = lease_time
        tag = f"{os.getpid()}-{secrets.token_hex(3)}"
        self.server_ns = f"pmnet-s-{tag}"
        self.client_ns = f"pmnet-c-{tag}"
        self.tmp = tempfile.mkdtemp(prefix="pelmora-net-")
        self.runtime = f"{self.tmp}/xdg-runtime"
        os.mkdir(self.runtime, 0o700)
        self.procs = []
        self.holder = None
        try:
            self._build(host_records)
        except BaseException:
            self.close()
            raise

    def _build(self, host_records):
        s, c = self.server_ns, self.client_ns
        run("ip", "netns", "add", s)
        run("ip", "netns", "add", c)
        links = ["eth0", "eth1"] if self.second_link else ["eth0"]
        for link in links:
            run("ip", "link", "add", "name", link, "netns", s, "type", "veth", "peer", "name", link, "netns", c)
        for ns in (s, c):
            for link in ["lo"] + links:
                run("ip", "-n", ns, "link", "set", link, "up")
        run("ip", "-n", s, "addr", "add", f"{SERVER}/24", "dev", "eth0")
        with open(f"{self.tmp}/resolv.conf", "w") as f:
            f.write(f"nameserver {SERVER}\n")
        if self.server:
            self.server.start(self)
        else:
            self._start_dnsmasq(host_records)
        self.holder = subprocess.Popen(
            ["ip", "netns", "exec", c, "unshare", "-m", "-u", "--propagation", "private", "sh", "-c",
             private_mounts(self.tmp) + "echo ready; exec sleep 100000"],
            stdout=subprocess.PIPE, text=True)
        if self.holder.stdout.readline().strip() != "ready":
            raise RuntimeError("client namespace could not be set up")

    def _start_dnsmasq(self, host_records):
        s = self.server_ns
        second = ""
        if self.second_link:
            run("ip", "-n", s, "addr", "add", f"{SECOND_SERVER}/24", "dev", "eth1")
            second = (f"--interface=eth1 --dhcp-range=set:second,198.18.1.100,198.18.1.150,255.255.255.0,"
                      f"{LEASE_SECONDS} --dhcp-option=tag:second,option:router,{SECOND_SERVER} ")
        records = " ".join(f"--host-record={n},{a}" for n, a in host_records)
        dnsmasq = (
            f"exec dnsmasq -k --conf-file=/dev/null --pid-file={self.tmp}/dnsmasq.pid --no-resolv --no-hosts "
            f"--interface=eth0 --bind-interfaces "
            f"--dhcp-range=198.18.0.100,198.18.0.150,255.255.255.0,{self.lease_time} "
            f"--dhcp-option=option:router,{SERVER} "
            f"--dhcp-option-force=option:dns-server,{','.join(DNS)} "
            f"--dhcp-option-force=option:netbios-ns,{','.join(WINS)} "
            f"--dhcp-leasefile={self.tmp}/dnsmasq.leases --dhcp-authoritative {second}{records}"
        )
        self.start_server(dnsmasq, "dnsmasq")

    def start_server(self, command, name, env=None):
        """Starts a DHCP server's shell command (which execs the server) in
        the server's namespace, with a private mount namespace and an empty
        resolv.conf of its own; back once it listens on the DHCP port."""
        with open(f"{self.tmp}/server-resolv.conf", "w") as f:
            f.write("")
        with open(f"{self.tmp}/{name}.log", "w") as log:
            self.procs.append(subprocess.Popen(
                ["ip", "netns", "exec", self.server_ns, "unshare", "-m", "--propagation", "private", "sh", "-c",
                 f"mount --bind {self.tmp}/server-resolv.conf /etc/resolv.conf && {command}"],
                stdout=log, stderr=subprocess.STDOUT, env=env))
        # A client started before the server listens can give up on a loaded
        # machine: wait for the server's DHCP socket first. The server's pid
        # ends up as the server's own (each step execs the next), and its
        # /proc/PID/net shows the sockets of the server's namespace.
        server = self.procs[-1]

        def listening():
            if server.poll() is not None:
                return True
            try:
                with open(f"/proc/{server.pid}/net/udp") as udp:
                    return any(line.split()[1].endswith(":0043") for line in list(udp)[1:])
            except OSError:
                return False

        if not self.wait_for(listening, 30) or server.poll() is not None:
            with open(f"{self.tmp}/{name}.log") as log:
                raise RuntimeError(f"{name} is not serving (exit {server.poll()}): {log.read()}")

    def inside(self, *args, check=True, user=None, env=None):
        """Runs a command in the client's network, mount and UTS namespaces."""
        cmd = self.enter()
        if env:
            cmd += ["env"] + [f"{k}={v}" for k, v in env.items()]
        if user:
            cmd += ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"]
        return run(*cmd, *args, check=check)

    def enter(self):
        """The command line that enters the client's namespaces."""
        return ["nsenter", "-t", str(self.holder.pid), "-m", "-n", "-u", "--", "env",
                f"XDG_RUNTIME_DIR={self.runtime}"]

    def start_inside(self, *args, log=None):
        """Starts a service in the client's namespaces; it runs until close."""
        with open(f"{self.tmp}/{log or 'service.log'}", "a") as out:
            self.procs.append(subprocess.Popen([*self.enter(), *args], stdout=subprocess.DEVNULL, stderr=out))
        return self.procs[-1]

    def session(self, user=None):
        """One net_probe that stays open, asked one query a line."""
        return Session(self, user)

    def file_inside(self, path):
        """A file as the client's namespaces see it, read through the
        holder's root in one open: its bytes and the time it was written,
        or None if there is none."""
        try:
            with open(f"/proc/{self.holder.pid}/root{path}", "rb") as f:
                return f.read(), os.fstat(f.fileno()).st_mtime
        except FileNotFoundError:
            return None

    def write_inside(self, path, text):
        self.inside("sh", "-c", f"cat > {path} <<'PELMORA_EOF'\n{text}PELMORA_EOF\n")

    def probe_json(self, *args, user=None, env=None):
        out = self.inside(self.probe, *args, user=user, env=env)
        return json.loads(out.stdout)

    def adapter(self, name="eth0", env=None):
        for a in self.probe_json("adapters", env=env):
            if a["name"] == name:
                return a
        return None

    def ip_json(self, *args):
        return json.loads(self.inside("ip", "-j", *args).stdout)

    def dnsmasq_leases(self):
        try:
            with open(f"{self.tmp}/dnsmasq.leases") as f:
                return [line.split() for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def start_dhcpcd(self):
        """One dhcpcd for eth0, started as a user would; it forks once leased."""
        self.inside("dhcpcd", "-4", "eth0")

    def start_dhcpcd_manager(self):
        """dhcpcd as the manager of every interface, back once eth0 is leased."""
        self.inside("dhcpcd", "-4", "-M", "-w")

    def start_dhclient(self):
        self.inside("dhclient", "-1", "-sf", f"{HERE}/dhclient-address-only", "-cf", "/dev/null",
                    "-lf", "/var/lib/dhcp/dhclient.eth0.leases", "-pf", "/run/dhclient.eth0.pid", "eth0")

    def start_system_bus(self):
        """The lab's own system bus, with the system's configuration, its
        socket in the lab's /run; it can start no service, as the folder of
        services to start is an empty one here."""
        self.inside("sh", "-c", "mkdir -p /run/dbus /run/lab-empty && "
                    "mount --bind /run/lab-empty /usr/share/dbus-1/system-services")
        self.start_inside("dbus-daemon", "--system", "--nofork", "--nopidfile", log="dbus.log")
        if not self.wait_for(lambda: self.inside("test", "-S", "/run/dbus/system_bus_socket", check=False).returncode == 0, 10):
            raise RuntimeError("the lab's system bus did not start")

    def without_udev(self):
        """A read-only /sys tells networkd and NetworkManager that no udev
        will announce the links: they take them as they are."""
        self.inside("mount", "-o", "remount,bind,ro", "/sys")

    def start_networkd(self):
        """systemd-networkd for eth0 by the lab's own .network file; back
        once it holds a lease."""
        self.inside("sh", "-c", "mkdir -p /run/lab-network /run/systemd/netif && "
                    "chown systemd-network:systemd-network /run/systemd/netif")
        self.write_inside("/run/lab-network/lab.network", NETWORKD_NETWORK)
        self.inside("mount", "--bind", "/run/lab-network", "/etc/systemd/network")
        self.without_udev()
        self.start_system_bus()
        self.start_inside("/lib/systemd/systemd-networkd", log="networkd.log")
        index = self.ip_json("link", "show", "dev", "eth0")[0]["ifindex"]
        if not self.wait_for(lambda: self.inside("test", "-f", f"/run/systemd/netif/leases/{index}", check=False).returncode == 0, 30):
            raise RuntimeError("systemd-networkd got no lease: " + open(f"{self.tmp}/networkd.log").read())

    def start_networkmanager(self, auth_polkit="false"):
        """NetworkManager in the foreground, with configuration and state of
        the lab's own, managing eth0 only, its dispatcher scripts none;
        back once it holds a lease. auth_polkit: its auth-polkit, "false"
        (every user may control it; the lab runs no polkit) or "root-only"."""
        self.inside("sh", "-c", "mkdir -p /run/lab-nm/connections /run/lab-nm/empty /var/lib/NetworkManager && "
                    "mount --bind /run/lab-nm/empty /etc/NetworkManager/dispatcher.d")
        self.write_inside("/run/lab-nm/NetworkManager.conf",
                          NETWORKMANAGER_CONF.replace("auth-polkit=false", f"auth-polkit={auth_polkit}"))
        self.write_inside("/run/lab-nm/connections/lab.nmconnection", NETWORKMANAGER_CONNECTION)
        self.inside("chmod", "600", "/run/lab-nm/connections/lab.nmconnection")
        self.without_udev()
        self.start_system_bus()
        self.start_inside("NetworkManager", "--no-daemon", "--config=/run/lab-nm/NetworkManager.conf",
                          "--config-dir=/run/lab-nm/empty", "--system-config-dir=/run/lab-nm/empty",
                          "--state-file=/var/lib/NetworkManager/NetworkManager.state",
                          "--pid-file=/run/lab-nm/NetworkManager.pid", log="networkmanager.log")
        if not self.wait_for(lambda: "ip_address" in self.nmcli_dhcp4(), 30):
            raise RuntimeError("NetworkManager got no lease: " + open(f"{self.tmp}/networkmanager.log").read())

    UDHCPC_PID = "/run/udhcpc.eth0.pid"

    def start_udhcpc(self, *options):
        """busybox udhcpc for eth0 as Debian's ifupdown starts it (pid file
        /run/udhcpc.eth0.pid, -n: it gives up without a lease), with the
        lab's script; back once it holds a lease and has become a daemon."""
        self.inside("sh", "-c", f"exec udhcpc -n -p {self.UDHCPC_PID} -i eth0 -s {HERE}/udhcpc-record "
                    + "".join(f"{o} " for o in options) + f">>{self.tmp}/udhcpc.log 2>&1")

    def udhcpc_events(self):
        """What udhcpc told the lab's script, oldest first: one dict per
        event (event, time, and udhcpc's variables)."""
        text = self.inside("cat", "/run/udhcpc-lab/eth0.events", check=False).stdout
        events = []
        # A block ends with an empty line: what follows the last one is a
        # block the script is still writing.
        for block in text.split("\n\n")[:-1]:
            fields = dict(line.split("=", 1) for line in block.splitlines() if "=" in line)
            if fields:
                events.append(fields)
        return events

    def udhcpc_pid(self):
        return int(self.inside("cat", self.UDHCPC_PID).stdout)

    def start_connman(self):
        """ConnMan in the foreground on the lab's own bus, its ethernet
        plugin alone (no Wi-Fi, Bluetooth or rfkill: nothing it does reaches
        the machine), eth0 its only device, no DNS proxy, no online check,
        host name and clock its own; back once eth0's service is online
        with an address."""
        # ConnMan checks the UDP checksum of what its packet socket takes in,
        # and a veth passes a packet the server sent through the kernel's UDP
        # (dnsmasq's) with the checksum left to the hardware: the server's
        # side computes it itself.
        run("ip", "netns", "exec", self.server_ns, "ethtool", "-K", "eth0", "tx", "off")
        self.inside("mkdir", "-p", "/run/lab-connman", "/var/lib/connman")
        self.write_inside("/run/lab-connman/main.conf", CONNMAN_CONF)
        self.start_system_bus()
        self.start_inside("connmand", "-n", "-r", "-c", "/run/lab-connman/main.conf", "-i", "eth0", "-p", "ethernet",
                          log="connman.log")
        if not self.wait_for(lambda: (s := self.connman_service()) and s["State"] in ("ready", "online")
                             and s["IPv4"].get("Address"), 30):
            raise RuntimeError("ConnMan got no lease: " + open(f"{self.tmp}/connman.log").read())

    def busctl_json(self, *args, user=None):
        """A call on the lab's system bus, its reply as busctl's JSON; None
        if it failed (the service not on the bus yet, or refusing)."""
        out = self.inside("busctl", "--system", "--json=short", *args, user=user, check=False)
        return json.loads(out.stdout) if out.returncode == 0 else None

    def connman_services(self, user=None):
        """ConnMan's Manager.GetServices: (object path, properties) pairs,
        each property value as it is on the bus, without its signature."""
        reply = self.busctl_json("call", "net.connman", "/", "net.connman.Manager", "GetServices", user=user)
        return [(path, unwrap(props)) for path, props in reply["data"][0]] if reply else []

    def connman_service(self):
        """eth0's service's properties, or None."""
        for _, props in self.connman_services():
            if props.get("Ethernet", {}).get("Interface") == "eth0":
                return props
        return None

    def nmcli_dhcp4(self, user=None):
        """NetworkManager's own view of eth0's DHCPv4 options."""
        out = self.inside("nmcli", "-t", "-f", "DHCP4", "device", "show", "eth0", check=False, user=user).stdout
        options = {}
        for line in out.splitlines():
            name, _, value = line.partition(":")
            if name.startswith("DHCP4.OPTION") and " = " in value:
                key, _, v = value.partition(" = ")
                options[key] = v
        return options

    def networkctl_status(self, user=None):
        """networkd's own view of eth0: its address lines."""
        return self.inside("networkctl", "status", "eth0", "--no-pager", check=False, user=user).stdout

    def stop_server(self):
        """dnsmasq gone: a client's renewal reaches no server."""
        server = self.procs[0]
        server.kill()
        server.wait(timeout=10)

    def wait_for(self, predicate, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            value = predicate()
            if value:
                return value
            time.sleep(0.2)
        return predicate()

    def close(self):
        # What ran in the lab has ended before its folder goes.
        deadline = time.monotonic() + 30
        stuck = []
        for ns in (self.client_ns, self.server_ns):
            stuck += end_namespace(ns, deadline)
        for p in self.procs + ([self.holder] if self.holder else []):
            p.kill()
            try:
                p.wait(timeout=max(deadline - time.monotonic(), 1))
            except subprocess.TimeoutExpired:
                stuck.append(p.pid)
            if p.stdout:
                p.stdout.close()
        if stuck:
            shutil.rmtree(self.tmp, ignore_errors=True)
            raise RuntimeError(f"lab processes {stuck} still ran 30 s after they were killed")
        remove_tree(self.tmp)


class Session:
    """One net_probe in the lab that stays open, asked one query a line."""

    ANSWER = 75  # seconds; a lease call returns within the client's own time, a minute at most

    def __init__(self, lab, user):
        cmd = lab.enter()
        if user:
            cmd += ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"]
        # A session of its own: what its lease calls start is told by that.
        self.lab = lab
        self.proc = subprocess.Popen([*cmd, lab.probe, "session"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, start_new_session=True)

    def ask(self, what):
        self.proc.stdin.write(what + "\n")
        self.proc.stdin.flush()
        ready, _, _ = select.select([self.proc.stdout], [], [], self.ANSWER)
        if not ready:
            raise AssertionError(f"the probe did not answer {what!r} in {self.ANSWER} s")
        line = self.proc.stdout.readline()
        if not line:
            raise AssertionError(f"the probe ended (exit {self.proc.wait()})")
        return json.loads(line)

    def adapter(self, name="eth0"):
        return next((a for a in self.ask("adapters") if a["name"] == name), None)

    def strays(self):
        """What the probe's lease calls started that still runs: processes of
        its session but itself (a client that became a daemon has left it)."""
        found = []
        for pid in pids_in(self.lab.client_ns):
            try:
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue  # ended meanwhile
            if pid != self.proc.pid and int(fields[3]) == self.proc.pid:
                found.append(pid)
        return found

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)
        self.proc.stdout.close()
