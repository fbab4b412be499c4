"""Records what the real DHCP clients leave and answer in a namespace lab,
as the fixtures of the unit tests in tests/net/recorded/: their lease and
state files, dhcpcd's control-socket replies, NetworkManager's bus reply,
the /proc entries of a running dhclient, and how each command the clients
are asked with ended. Run again (as root) when a client changes:

    python3 tests/net/netns_record.py tests/net/recorded

Each client gets a folder with the files as they were and commands.json,
one entry per command: its arguments, the user who ran it (root where it
names none), its exit code and what it said (its output and errors). The
clients asked on the bus get bus-replies.json: each call, the user who
made it, and the reply (busctl's JSON) or the error's name and words."""

import base64
import json
import os
import re
import subprocess
import sys
import time

import netns_lab
from netns_lab import Lab

# What asks dhcpcd's control socket, as device/net does: the request's
# arguments and "--version", each ended by a zero byte, and the reply read
# until the version's frame is whole (size_t lengths, native order).
ASK_DHCPCD = r"""
import base64, socket, struct, sys
path, args = sys.argv[1], sys.argv[2:]
message = b"".join(a.encode() + (b"\n" if i == len(args) - 1 else b"") + b"\0" for i, a in enumerate(args))
message += b"--version\0"
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(10)
s.connect(path)
s.sendall(message)
size = struct.calcsize("N")
def whole(d):
    at, frames = 0, 0
    if "-U" in args:
        if len(d) < size: return False
        frames, at = struct.unpack_from("N", d, 0)[0], size
    for _ in range(frames + 1):
        if len(d) < at + size: return False
        length = struct.unpack_from("N", d, at)[0]
        at += size + length
        if len(d) < at: return False
    return True
data = b""
while not whole(data):
    chunk = s.recv(4096)
    if not chunk: break
    data += chunk
sys.stdout.write(base64.b64encode(data).decode())
"""


class Recorder:
    def __init__(self, lab, folder):
        self.lab = lab
        self.folder = folder
        self.commands = []
        self.bus_replies = []
        os.makedirs(folder, exist_ok=True)

    def bytes_of(self, path):
        return subprocess.run([*self.lab.enter(), "cat", path], check=True, capture_output=True).stdout

    def keep(self, path, name):
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(self.bytes_of(path))

    def keep_text(self, text, name):
        with open(os.path.join(self.folder, name), "w") as f:
            f.write(text)

    def command(self, *argv, user=None):
        """Runs a command as the client is asked with it and notes its end."""
        started = time.monotonic()
        done = self.lab.inside(*argv, check=False, user=user)
        entry = {"argv": list(argv), "exit": done.returncode, "seconds": round(time.monotonic() - started, 1)}
        if user:
            entry["user"] = user
        said = (done.stdout + done.stderr).strip()
        if said:
            entry["said"] = said
        self.commands.append(entry)
        return done.returncode

    def bus_call(self, service, path, interface, member, *args, user=None):
        """A call on the lab's bus as the client is asked with it: the reply
        as busctl writes it, or the error dbus-send names."""
        entry = {"path": path, "interface": interface, "member": member, "args": list(args)}
        if user:
            entry["user"] = user
        done = self.lab.inside("busctl", "--system", "--json=short", "call", service, path, interface, member,
                               *args, user=user, check=False)
        if done.returncode == 0:
            entry["reply"] = json.loads(done.stdout) if done.stdout.strip() else {"type": "", "data": []}
        else:
            entry["error"] = self.bus_error(service, path, interface, member, args, user)
        self.bus_replies.append(entry)
        return entry

    def bus_error(self, service, path, interface, member, args, user):
        """dbus-send names the error busctl only words: the same call made
        again (each of these answers the same twice)."""
        kinds = {"i": "int32", "s": "string", "o": "objpath", "u": "uint32", "t": "uint64"}
        typed = []
        if args:
            signature, values = args[0], args[1:]
            typed = [f"{kinds[t]}:{v}" for t, v in zip(signature, values)]
        out = self.lab.inside("dbus-send", "--system", "--print-reply", f"--dest={service}", path,
                              f"{interface}.{member}", *typed, user=user, check=False).stderr
        found = re.search(r"Error ([\w.]+): (.*)", out)
        if not found:
            raise RuntimeError(f"no error named by dbus-send: {out}")
        return {"name": found.group(1), "message": found.group(2).strip()}

    def ask_dhcpcd(self, socket_path, args, name, user=None):
        out = self.lab.inside("python3", "-c", ASK_DHCPCD, socket_path, *args, user=user).stdout
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(base64.b64decode(out))

    def folder_listing(self, path, name):
        """The entries of a folder: name, kind and owner, as a watched
        folder sees them."""
        script = ("import json, os, stat, sys; p = sys.argv[1]; print(json.dumps(sorted("
                  "[[n, stat.S_IFMT(os.lstat(os.path.join(p, n)).st_mode), os.lstat(os.path.join(p, n)).st_uid] "
                  "for n in os.listdir(p)])))")
        self.keep_text(self.lab.inside("python3", "-c", script, path).stdout, name)

    def index(self):
        return self.lab.ip_json("link", "show", "dev", "eth0")[0]["ifindex"]

    def close(self):
        if self.commands:
            self.keep_text(json.dumps({"eth0": self.index(), "commands": self.commands}, indent=1) + "\n",
                           "commands.json")
        if self.bus_replies:
            self.keep_text(json.dumps({"eth0": self.index(), "calls": self.bus_replies}, indent=1) + "\n",
                           "bus-replies.json")


def lab_for(start, folder):
    lab = Lab("/bin/true")
    lab.inside("hostname", "lab-client")
    start(lab)
    return lab, Recorder(lab, folder)


def wait_file(lab, path):
    if not lab.wait_for(lambda: lab.inside("test", "-f", path, check=False).returncode == 0, 30):
        raise RuntimeError(f"no {path}")


def dhcpcd(out):
    lab, r = lab_for(Lab.start_dhcpcd, os.path.join(out, "dhcpcd"))
    try:
        wait_file(lab, "/var/lib/dhcpcd/eth0.lease")
        r.keep("/var/lib/dhcpcd/eth0.lease", "eth0.lease")
        r.folder_listing("/run/dhcpcd", "run-dhcpcd.json")
        r.ask_dhcpcd("/run/dhcpcd/eth0-4.unpriv.sock", ["dhcpcd", "-4", "-U", "eth0"], "unpriv-dump.bin", user="65534")
        # Another user asks first: dhcpcd refuses.
        r.command("/usr/sbin/dhcpcd", "-4", "-N", "eth0", user="65534")
        r.command("/usr/sbin/dhcpcd", "-4", "-k", "eth0", user="65534")
        r.command("/usr/sbin/dhcpcd", "-4", "-N", "eth0")
        r.command("/usr/sbin/dhcpcd", "-4", "-k", "eth0")
        r.folder_listing("/run/dhcpcd", "run-dhcpcd-released.json")
        r.command("/usr/sbin/dhcpcd", "-4", "-k", "eth0")  # no daemon left to ask
        r.command("/usr/sbin/dhcpcd", "-b", "-4", "eth0", user="65534")
        r.command("/usr/sbin/dhcpcd", "-b", "-4", "eth0")
        r.close()
    finally:
        lab.close()


def dhcpcd_manager(out):
    lab, r = lab_for(Lab.start_dhcpcd_manager, os.path.join(out, "dhcpcd-manager"))
    try:
        wait_file(lab, "/var/lib/dhcpcd/eth0.lease")
        r.keep("/var/lib/dhcpcd/eth0.lease", "eth0.lease")
        r.folder_listing("/run/dhcpcd", "run-dhcpcd.json")
        r.ask_dhcpcd("/run/dhcpcd/unpriv.sock", ["dhcpcd", "-4", "-U", "eth0"], "unpriv-dump.bin", user="65534")
        r.ask_dhcpcd("/run/dhcpcd/sock", ["dhcpcd", "-N", "eth0"], "renew-reply.bin")
        r.ask_dhcpcd("/run/dhcpcd/sock", ["dhcpcd", "-k", "eth0"], "release-reply.bin")
        r.ask_dhcpcd("/run/dhcpcd/unpriv.sock", ["dhcpcd", "-4", "-U", "eth0"], "unpriv-dump-released.bin",
                     user="65534")
        r.ask_dhcpcd("/run/dhcpcd/sock", ["dhcpcd", "-n"] + ["eth0"] * 32, "restart-reply.bin")
        r.close()
    finally:
        lab.close()


def dhclient(out):
    lab, r = lab_for(Lab.start_dhclient, os.path.join(out, "dhclient"))
    try:
        leases = "/var/lib/dhcp/dhclient.eth0.leases"
        wait_file(lab, leases)
        r.keep(leases, "dhclient.eth0.leases")
        r.keep("/proc/net/packet", "proc-net-packet")
        pid = lab.inside("cat", "/run/dhclient.eth0.pid").stdout.strip()
        r.keep(f"/proc/{pid}/cmdline", "cmdline")
        argv = r.bytes_of(f"/proc/{pid}/cmdline").decode().split("\0")[:-1]
        argv[0] = "/usr/sbin/dhclient"
        rest = argv[1:]
        r.command(argv[0], "-x", "-sf", "/usr/bin/true", *[a for a in rest if a not in ("-sf", netns_lab.HERE + "/dhclient-address-only")])
        r.command(argv[0], "-nw", *rest)
        time.sleep(1)
        r.command(argv[0], "-r", *rest)
        r.command(argv[0], "-nw", *rest)  # started again as it was, after the release
        r.close()
    finally:
        lab.close()


NETWORKD = ("org.freedesktop.network1", "/org/freedesktop/network1")


def networkd(out):
    lab, r = lab_for(Lab.start_networkd, os.path.join(out, "networkd"))
    try:
        index = r.index()
        r.keep(f"/run/systemd/netif/leases/{index}", "lease")
        r.keep(f"/run/systemd/netif/links/{index}", "link")
        r.keep("/run/systemd/netif/links/1", "link-loopback")
        r.keep("/run/lab-network/lab.network", "lab.network")
        r.bus_call(*NETWORKD, "org.freedesktop.DBus.Properties", "Get", "ss", "org.freedesktop.network1.Manager",
                   "NamespaceId", user="65534")
        r.bus_call(*NETWORKD, "org.freedesktop.network1.Manager", "RenewLink", "i", str(index), user="65534")
        r.bus_call(*NETWORKD, "org.freedesktop.network1.Manager", "RenewLink", "i", str(index))
        r.bus_call(*NETWORKD, "org.freedesktop.network1.Manager", "RenewLink", "i", "99")
        # Down as networkctl takes it (rtnetlink), and up again.
        lab.inside("ip", "link", "set", "eth0", "down")
        time.sleep(1)
        r.keep(f"/run/systemd/netif/links/{index}", "link-down")
        lab.inside("ip", "link", "set", "eth0", "up")
        r.close()
    finally:
        lab.close()


MANAGED_OBJECTS = ["busctl", "--system", "--json=short", "call", "org.freedesktop.NetworkManager", "/org/freedesktop",
                   "org.freedesktop.DBus.ObjectManager", "GetManagedObjects"]


NETWORKMANAGER = ("org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager")


def networkmanager(out):
    lab, r = lab_for(lambda lab: lab.start_networkmanager(auth_polkit="root-only"), os.path.join(out, "networkmanager"))
    try:
        r.keep_text(lab.inside(*MANAGED_OBJECTS).stdout, "managed-objects.json")
        device = r.bus_call(*NETWORKMANAGER, "org.freedesktop.NetworkManager", "GetDeviceByIpIface", "s", "eth0",
                            user="65534")["reply"]["data"][0]
        r.bus_call(*NETWORKMANAGER, "org.freedesktop.NetworkManager", "GetDeviceByIpIface", "s", "eth0")
        r.bus_call(*NETWORKMANAGER, "org.freedesktop.NetworkManager", "GetDeviceByIpIface", "s", "nothing0")
        # NetworkManager lets only root control networking here.
        r.bus_call(NETWORKMANAGER[0], device, "org.freedesktop.NetworkManager.Device", "Disconnect", user="65534")
        r.bus_call(*NETWORKMANAGER, "org.freedesktop.NetworkManager", "ActivateConnection", "ooo", "/", device, "/",
                   user="65534")
        r.bus_call(NETWORKMANAGER[0], device, "org.freedesktop.NetworkManager.Device", "Disconnect")
        r.keep_text(lab.inside(*MANAGED_OBJECTS).stdout, "managed-objects-disconnected.json")
        lab.stop_server()
        # Connecting with no server: caught while it still asks.
        r.bus_call(*NETWORKMANAGER, "org.freedesktop.NetworkManager", "ActivateConnection", "ooo", "/", device, "/")
        started = time.monotonic()
        asking = None
        while asking is None and time.monotonic() - started < 8:
            objects = json.loads(lab.inside(*MANAGED_OBJECTS).stdout)
            for path, interfaces in objects["data"][0].items():
                state = interfaces.get("org.freedesktop.NetworkManager.Device", {})
                if state.get("Interface", {}).get("data") == "eth0" and 40 <= state["State"]["data"] < 100:
                    asking = objects
            time.sleep(0.2)
        if asking is None:
            raise RuntimeError("NetworkManager was never seen asking")
        r.keep_text(json.dumps(asking) + "\n", "managed-objects-asking.json")
        r.close()
    finally:
        lab.close()


CLIENTS = {"dhcpcd": dhcpcd, "dhcpcd-manager": dhcpcd_manager, "dhclient": dhclient, "networkd": networkd,
           "networkmanager": networkmanager}

if __name__ == "__main__":
    out = sys.argv[1]
    for name in sys.argv[2:] or CLIENTS:
        print(name, flush=True)
        CLIENTS[name](out)
