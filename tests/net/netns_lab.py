"""A DHCP lab of its own for each test: two network namespaces joined by a
veth pair on 198.18.0.0/24, dnsmasq on the server side, and on the client
side a holder process whose private mount namespace has its own /var/lib,
/run and resolv.conf, so DHCP clients and their lease files never reach the
machine's. Everything is removed again on close, also after a failure."""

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


def pids_in(namespace):
    """The processes in a network namespace (none once it is gone)."""
    return [int(p) for p in run("ip", "netns", "pids", namespace, check=False).stdout.split()]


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


def private_mounts(tmp):
    """Shell commands that give a fresh mount namespace its own lease
    directories, run directory and resolv.conf."""
    return (
        "set -e; "
        "mount -t tmpfs pelmora-lib /var/lib; mkdir -p /var/lib/dhcpcd /var/lib/dhcp; "
        "mount -t tmpfs pelmora-run /run; mkdir -p /run/dhcpcd /run/systemd/resolve; "
        "if [ -L /etc/resolv.conf ]; then t=$(readlink -f /etc/resolv.conf); "
        "mkdir -p \"$(dirname \"$t\")\"; touch \"$t\"; fi; "
        f"mount --bind {tmp}/resolv.conf /etc/resolv.conf; "
    )


class Lab:
    def __init__(self, probe, host_records=()):
        self.probe = probe
        tag = f"{os.getpid()}-{secrets.token_hex(3)}"
        self.server_ns = f"pmnet-s-{tag}"
        self.client_ns = f"pmnet-c-{tag}"
        self.tmp = tempfile.mkdtemp(prefix="pelmora-net-")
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
        run("ip", "link", "add", "name", "eth0", "netns", s, "type", "veth", "peer", "name", "eth0", "netns", c)
        for ns in (s, c):
            run("ip", "-n", ns, "link", "set", "lo", "up")
            run("ip", "-n", ns, "link", "set", "eth0", "up")
        run("ip", "-n", s, "addr", "add", f"{SERVER}/24", "dev", "eth0")
        with open(f"{self.tmp}/resolv.conf", "w") as f:
            f.write(f"nameserver {SERVER}\n")
        with open(f"{self.tmp}/server-resolv.conf", "w") as f:
            f.write("")
        records = " ".join(f"--host-record={n},{a}" for n, a in host_records)
        dnsmasq = (
            f"exec dnsmasq -k --conf-file=/dev/null --pid-file={self.tmp}/dnsmasq.pid --no-resolv --no-hosts "
            f"--interface=eth0 --bind-interfaces "
            f"--dhcp-range=198.18.0.100,198.18.0.150,255.255.255.0,{LEASE_SECONDS} "
            f"--dhcp-option=option:router,{SERVER} "
            f"--dhcp-option-force=option:dns-server,{','.join(DNS)} "
            f"--dhcp-option-force=option:netbios-ns,{','.join(WINS)} "
            f"--dhcp-leasefile={self.tmp}/dnsmasq.leases --dhcp-authoritative {records}"
        )
        with open(f"{self.tmp}/dnsmasq.log", "w") as log:
            self.procs.append(subprocess.Popen(
                ["ip", "netns", "exec", s, "unshare", "-m", "--propagation", "private", "sh", "-c",
                 f"mount --bind {self.tmp}/server-resolv.conf /etc/resolv.conf && {dnsmasq}"],
                stdout=subprocess.DEVNULL, stderr=log))
        # A client started before the server listens can give up on a loaded
        # machine: wait for dnsmasq's DHCP socket first. The server's pid ends
        # up as dnsmasq's (each step execs the next), and its /proc/PID/net
        # shows the sockets of the server's namespace.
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
            with open(f"{self.tmp}/dnsmasq.log") as log:
                raise RuntimeError(f"dnsmasq is not serving (exit {server.poll()}): {log.read()}")
        self.holder = subprocess.Popen(
            ["ip", "netns", "exec", c, "unshare", "-m", "--propagation", "private", "sh", "-c",
             private_mounts(self.tmp) + "echo ready; exec sleep 100000"],
            stdout=subprocess.PIPE, text=True)
        if self.holder.stdout.readline().strip() != "ready":
            raise RuntimeError("client namespace could not be set up")

    def inside(self, *args, check=True, user=None, env=None):
        """Runs a command in the client's network and mount namespaces."""
        cmd = ["nsenter", "-t", str(self.holder.pid), "-m", "-n", "--"]
        if env:
            cmd += ["env"] + [f"{k}={v}" for k, v in env.items()]
        if user:
            cmd += ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"]
        return run(*cmd, *args, check=check)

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
        self.inside("dhcpcd", "-f", "/dev/null", "-c", "/bin/true", "-4", "-A", "-L", "-t", "20",
                    "-o", "netbios_name_servers", "eth0")

    def start_dhclient(self):
        self.inside("dhclient", "-1", "-sf", f"{HERE}/dhclient-address-only", "-cf", "/dev/null",
                    "-lf", "/var/lib/dhcp/dhclient.eth0.leases", "-pf", "/run/dhclient.eth0.pid", "eth0")

    def start_private_bus(self):
        """A bus of the lab's own; its address, for DBUS_SYSTEM_BUS_ADDRESS."""
        address = f"unix:path={self.tmp}/bus"
        self.procs.append(subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address={address}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.wait_for(lambda: os.path.exists(f"{self.tmp}/bus"), 10)
        return address

    def start_networkmanager_standin(self, address, interface, options):
        # Debian's own interpreter, where python3-dbus and python3-gi live.
        standin = subprocess.Popen(
            ["/usr/bin/python3", f"{HERE}/networkmanager_standin.py", interface, json.dumps(options)],
            env={"DBUS_SYSTEM_BUS_ADDRESS": address, "PATH": "/usr/bin:/bin"}, stdout=subprocess.PIPE, text=True)
        self.procs.append(standin)
        if standin.stdout.readline().strip() != "ready":
            raise RuntimeError("NetworkManager stand-in did not start")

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
