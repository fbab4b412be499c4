"""Records what the clients of the lease-life labs expose, as fixtures
under fixtures/<client>/ and a summary on standard output: networkd's
lease file and the kernel's address times through renewals that bring the
same lease (Kea, dhcpd); NetworkManager's bus while it seeks a lease;
what udhcpc tells its script and does on SIGUSR1 and SIGUSR2; ConnMan's
bus, its disconnect and connect; each client's record of an infinite
lease from each server; how long a Renew after a Release takes with each
client's own tools (five runs).
Usage: lease_life_facts.py [SECTION...] (as root); sections: networkd nm
udhcpc connman infinite timing."""

import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True
import dhcp_servers  # noqa: E402
import lab_clients  # noqa: E402
import netns_lab  # noqa: E402
from netns_lab import Lab  # noqa: E402

FIXTURES = os.path.join(netns_lab.HERE, "fixtures")
README_LINES = []


def write(client, name, data, how):
    folder = os.path.join(FIXTURES, client)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w") as f:
        f.write(data if isinstance(data, str) else json.dumps(data, indent=1, default=repr) + "\n")
    README_LINES.append((client, name, how))


def networkd_describe(lab, index):
    """networkd's Link.Describe() of the link, as busctl gives the reply."""
    return lab.busctl_json("call", "org.freedesktop.network1", f"/org/freedesktop/network1/link/_3{index}",
                           "org.freedesktop.network1.Link", "Describe")


def networkd(server_name, offset):
    """Three renewals of networkd's own: its lease file's inode and time,
    the address's IFA_CACHEINFO, the address as networkd's Link.Describe()
    tells it on the bus (its valid lifetime's end on CLOCK_BOOTTIME) and
    the server's record at each."""
    lab = Lab(None, server=dhcp_servers.SERVERS[server_name]())
    client = lab_clients.Networkd(offset)
    samples, last, describe = [], None, None
    try:
        client.start(lab)
        path = client.lease_file(lab)
        index = lab.ip_json("link", "show", "dev", "eth0")[0]["ifindex"]
        started = time.time()
        while time.time() - started < 100:
            stat = lab.inside("stat", "-c", "%i %.9Y", path).stdout.split()
            address = lab_clients.eth0_address(lab)
            k = lab_clients.kernel_times(lab, address, offset)
            record = lab.server.held()
            key = (stat[1], k["cacheinfo"]["tstamp"], record)
            if key != last:
                describe = networkd_describe(lab, index)
                link = json.loads(describe["data"][0])
                samples.append({"lease_file_inode": int(stat[0]), "lease_file_mtime": stat[1],
                                "cacheinfo": k["cacheinfo"], "boot": round(k["boot"], 3),
                                "boottime_zero": round(k["boottime_zero"], 6),
                                "tstamp_time": round(k["set"] - offset, 3), "offset": round(offset, 3),
                                "bus_addresses": [a for a in link.get("Addresses", []) if a.get("Family") == 2],
                                "server": record.__dict__ if record else None})
                last = key
            time.sleep(0.5)
        text = lab.inside("cat", path).stdout
    finally:
        lab.close()
    write("networkd", f"{server_name}-lease", text, f"networkd 252's lease file after three renewals from {server_name} (lease_life_facts.py networkd)")
    write("networkd", f"{server_name}-renewals.json", samples,
          f"lease file stat, IFA_CACHEINFO, networkd's Link.Describe() addresses (boottime_zero: CLOCK_REALTIME - "
          f"CLOCK_BOOTTIME) and {server_name}'s record at each change, polled every 0.5 s for 100 s "
          f"(lease_life_facts.py networkd)")
    write("networkd", f"{server_name}-describe.json", describe,
          f"networkd 252's Link.Describe() of eth0 after three renewals from {server_name}, as busctl --json=short "
          f"gives the reply (lease_life_facts.py networkd)")
    lines = []
    for s in samples:
        r = s["server"]
        derived = int(s["tstamp_time"])
        corrected = int(s["tstamp_time"] + offset)
        lines.append(f"  file mtime {s['lease_file_mtime']} tstamp {s['cacheinfo']['tstamp']} valid {s['cacheinfo']['valid']}"
                     f" -> boot+tstamp {derived} (+offset {corrected}); server obtained {r and r['obtained']} expires {r and r['expires']}")
    return f"networkd with {server_name}:\n" + "\n".join(lines)


def nm_seeking():
    """NetworkManager's bus from a lease held to one sought with the server
    gone and the lease expired."""
    lab = Lab(None, server=dhcp_servers.Kea())
    seen = []
    try:
        lab.start_networkmanager()
        device = lab.busctl_json("call", "org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
                                 "org.freedesktop.NetworkManager", "GetDeviceByIpIface", "s", "eth0")["data"][0]

        def look():
            props = {}
            for name in ("State", "Dhcp4Config", "Ip4Config", "StateReason"):
                reply = lab.busctl_json("get-property", "org.freedesktop.NetworkManager", device,
                                        "org.freedesktop.NetworkManager.Device", name)
                props[name] = netns_lab.unwrap(reply)
            if props["Dhcp4Config"] not in ("/", None):
                reply = lab.busctl_json("get-property", "org.freedesktop.NetworkManager", props["Dhcp4Config"],
                                        "org.freedesktop.NetworkManager.DHCP4Config", "Options")
                props["Dhcp4Options"] = netns_lab.unwrap(reply)
            props["addresses"] = [a for a in [lab_clients.eth0_address(lab)] if a]
            props["general_state"] = lab.inside("nmcli", "-g", "GENERAL.STATE", "device", "show", "eth0",
                                                check=False).stdout.strip()
            return props
        seen.append(("leased", round(time.time()), look()))
        lab.stop_server()
        started, last = time.time(), None
        while time.time() - started < 150:
            p = look()
            key = (p["State"], p["Dhcp4Config"], tuple(p["addresses"]))
            if key != last:
                seen.append((f"server gone +{time.time() - started:.0f} s", round(time.time()), p))
                last = key
            if p["State"] == 70 and not p["addresses"] and time.time() - started > 70:
                break
            time.sleep(1)
    finally:
        lab.close()
    write("networkmanager", "seeking.json", seen,
          "NetworkManager 1.42's device State, StateReason, Dhcp4Config (and its Options), Ip4Config and eth0's address "
          "from a lease held from Kea (60 s) to the server gone and the lease expired, at each change (lease_life_facts.py nm)")
    return "NetworkManager seeking:\n" + "\n".join(
        f"  {what}: State {p['State']} ({p['general_state']}) Dhcp4Config {p['Dhcp4Config']} Ip4Config {p['Ip4Config']} "
        f"addresses {p['addresses']} options {sorted(p.get('Dhcp4Options', {}))[:6]}" for what, _, p in seen)


def udhcpc():
    lab = Lab(None, server=dhcp_servers.Kea())
    client = lab_clients.Udhcpc()
    facts = {}
    try:
        client.start(lab)
        pid = lab.udhcpc_pid()
        facts["pid file"] = lab.inside("cat", lab.UDHCPC_PID).stdout
        facts["cmdline"] = open(f"/proc/{pid}/cmdline").read().split("\0")[:-1]
        facts["kernel address"] = lab.ip_json("-4", "addr", "show", "dev", "eth0")[0]["addr_info"]
        facts["files under /run and /var/lib"] = lab.inside("find", "/run", "/var/lib", "-type", "f").stdout.split()
        lab.wait_for(lambda: any(e["event"] == "renew" for e in lab.udhcpc_events()), 40)
        time.sleep(1)
        for what, sig, done in (("SIGUSR1", "renew", lambda: lab.udhcpc_events()[-1]["event"] == "renew"),
                                ("SIGUSR2", "release", lambda: lab.udhcpc_events()[-1]["event"] == "deconfig"),
                                ("SIGUSR1 after SIGUSR2", "again", lambda: lab.udhcpc_events()[-1]["event"] == "bound")):
            n = len(lab.udhcpc_events())
            started = time.monotonic()
            getattr(client, sig)(lab)
            lab.wait_for(lambda: len(lab.udhcpc_events()) > n and done(), 20)
            took = round(time.monotonic() - started, 3)
            time.sleep(1)
            facts[what] = {"took": took, "events": lab.udhcpc_events()[n:], "running": os.path.exists(f"/proc/{pid}"),
                           "server": lab.server.held().__dict__ if lab.server.held() else None,
                           "addresses": [a for a in [lab_clients.eth0_address(lab)] if a]}
        events = lab.udhcpc_events()
        lease_file = open(lab.server.path("kea-leases4.csv")).read()
    finally:
        lab.close()
    write("udhcpc", "events", "\n".join("\n".join(f"{k}={v}" for k, v in e.items()) + "\n" for e in events),
          "what busybox 1.35 udhcpc told its script from Kea (60 s): start, a renewal of its own, SIGUSR1, SIGUSR2, "
          "SIGUSR1 (lease_life_facts.py udhcpc; udhcpc-record)")
    write("udhcpc", "facts.json", facts, "its pid file, command line, the kernel's address, what each signal did "
          "(lease_life_facts.py udhcpc)")
    write("udhcpc", "kea-leases4.csv", lease_file, "Kea's memfile through the same run (lease_life_facts.py udhcpc)")
    return "udhcpc:\n" + json.dumps(facts, indent=1, default=repr)


def connman():
    lab = Lab(None, server=dhcp_servers.Kea())
    client = lab_clients.Connman()
    facts = {}
    try:
        client.start(lab)
        path = client.service_path(lab)
        services = lab.busctl_json("call", "net.connman", "/", "net.connman.Manager", "GetServices")
        write("connman", "GetServices.json", services, "busctl --json=short call net.connman / net.connman.Manager "
              "GetServices, ConnMan 1.41 holding a lease from Kea (lease_life_facts.py connman)")
        facts["kernel address"] = lab.ip_json("-4", "addr", "show", "dev", "eth0")[0]["addr_info"]
        facts["settings"] = lab.inside("sh", "-c", "cat /var/lib/connman/*/settings").stdout
        for what, method in (("Disconnect", "release"), ("Connect", "again")):
            started = time.monotonic()
            getattr(client, method)(lab)
            returned = round(time.monotonic() - started, 3)
            if method == "release":
                lab.wait_for(lambda: not lab.server.held(), 10)
            else:
                lab.wait_for(lambda: client.view(lab) and lab.server.held(), 20)
            facts[what] = {"call returned": returned, "done": round(time.monotonic() - started, 3),
                           "state": lab.connman_service()["State"], "IPv4": lab.connman_service()["IPv4"],
                           "server": lab.server.held().__dict__ if lab.server.held() else None}
            if method == "release":
                write("connman", "GetServices-disconnected.json",
                      lab.busctl_json("call", "net.connman", "/", "net.connman.Manager", "GetServices"),
                      "the same after Service.Disconnect (lease_life_facts.py connman)")
        r = lab.inside("busctl", "--system", "call", "net.connman", path, "net.connman.Service", "Connect", check=False)
        facts["Connect while connected"] = r.stderr.strip()
        r = lab.inside("busctl", "--system", "call", "net.connman", path, "net.connman.Service", "Disconnect",
                       user="65534", check=False)
        facts["Disconnect as nobody"] = {"exit": r.returncode, "error": r.stderr.strip(),
                                         "state after": lab.connman_service()["State"]}
        facts["introspect service"] = lab.inside("busctl", "--system", "introspect", "net.connman", path).stdout
        lease_file = open(lab.server.path("kea-leases4.csv")).read()
    finally:
        lab.close()
    write("connman", "facts.json", facts, "kernel address, settings, Disconnect/Connect timings, policy as nobody "
          "(lease_life_facts.py connman)")
    write("connman", "kea-leases4.csv", lease_file, "Kea's memfile through the same run (lease_life_facts.py connman)")
    return "ConnMan:\n" + json.dumps(facts, indent=1, default=repr)


def infinite(server_name, client, offset):
    """The client's own record of an infinite lease."""
    lab = Lab(None, server=dhcp_servers.SERVERS[server_name](lease=None))
    try:
        client.start(lab)
        lab.wait_for(lambda: client.view(lab), 20)
        record = {
            "dhcpcd": lambda: lab.inside("dhcpcd", "-4", "-U", "eth0").stdout,
            "dhcpcd manager": None,
            "dhclient": lambda: lab.inside("cat", lab_clients.Dhclient.LEASES).stdout,
            "systemd-networkd": lambda: lab.inside("cat", client.lease_file(lab)).stdout,
            "NetworkManager": lambda: lab.inside("nmcli", "-t", "-f", "DHCP4", "device", "show", "eth0").stdout,
            "udhcpc": lambda: lab.inside("cat", "/run/udhcpc-lab/eth0.events").stdout,
            "ConnMan": lambda: json.dumps(lab.connman_service(), indent=1) + "\n",
        }[client.name]
        if record is None:
            return None
        kernel = lab.ip_json("-4", "addr", "show", "dev", "eth0")[0]["addr_info"]
        text = record()
        if client.name == "dhcpcd":
            raw = subprocess.run([*lab.enter(), "cat", lab_clients.Dhcpcd.LEASE_FILE], capture_output=True, check=True).stdout
            with open(os.path.join(FIXTURES, "dhcpcd", f"infinite-{server_name}.lease"), "wb") as f:
                f.write(raw)
            README_LINES.append(("dhcpcd", f"infinite-{server_name}.lease", "dhcpcd 9.4.1's lease file (the DHCP "
                                 f"message) of an infinite lease from {server_name} (lease_life_facts.py infinite)"))
        server = lab.server.leases()
    finally:
        lab.close()
    folder = client.name.replace("systemd-", "").lower()
    write(folder, f"infinite-{server_name}", text, f"{client.name}'s own record of an infinite lease from {server_name} "
          "(lease_life_facts.py infinite)")
    lifetimes = [(a["local"], a.get("valid_life_time"), a.get("preferred_life_time")) for a in kernel]
    return f"infinite {server_name:8} {client.name:17} server {server} kernel {lifetimes}"


def timing(client, server_name, runs=5):
    """Seconds from the own Release to the release done, and from the own
    Renew after it to a lease held again, five runs."""
    lab = Lab(None, server=dhcp_servers.SERVERS[server_name]())
    releases, agains = [], []
    try:
        client.start(lab)
        lab.wait_for(lambda: client.view(lab), 20)
        for _ in range(runs):
            time.sleep(1.1)
            started = time.monotonic()
            client.release(lab)
            lab.wait_for(lambda: not client.view(lab) and not lab_clients.eth0_address(lab), 15)
            releases.append(round(time.monotonic() - started, 2))
            time.sleep(1.1)
            started = time.monotonic()
            client.again(lab)
            lab.wait_for(lambda: client.view(lab) and lab.server.held(), 40)
            agains.append(round(time.monotonic() - started, 2))
    finally:
        lab.close()
    return (f"timing {server_name:8} {client.name:17} release {releases} renew after release {agains} "
            f"(median {statistics.median(agains)})")


def main():
    sections = sys.argv[1:] or ["networkd", "nm", "udhcpc", "connman", "infinite", "timing"]
    offset = lab_clients.jiffies_offset()
    print(f"jiffies offset: {offset:.3f} s")
    clients = lab_clients.clients(offset)
    jobs = []
    with concurrent.futures.ThreadPoolExecutor(32) as pool:
        if "networkd" in sections:
            jobs += [pool.submit(networkd, s, offset) for s in ("kea", "dhcpd")]
        if "nm" in sections:
            jobs.append(pool.submit(nm_seeking))
        if "udhcpc" in sections:
            jobs.append(pool.submit(udhcpc))
        if "connman" in sections:
            jobs.append(pool.submit(connman))
        if "infinite" in sections:
            jobs += [pool.submit(infinite, s, c, offset) for s in dhcp_servers.SERVERS for c in clients.values()]
        if "timing" in sections:
            jobs += [pool.submit(timing, c, s) for s in ("kea", "dnsmasq") for c in clients.values()
                     if c.name != "dhcpcd manager"]
        for job in jobs:
            try:
                if (out := job.result()):
                    print(out, flush=True)
            except Exception as e:
                print("failed:", repr(e), getattr(e, "stderr", ""), flush=True)
    for client in sorted({c for c, _, _ in README_LINES}):
        path = os.path.join(FIXTURES, client, "README")
        lines = {}
        if os.path.exists(path):
            for line in open(path):
                name, _, how = line.rstrip("\n").partition(": ")
                lines[name] = how
        lines.update({name: how for c, name, how in README_LINES if c == client})
        with open(path, "w") as f:
            f.writelines(f"{name}: {how}\n" for name, how in sorted(lines.items()))


if __name__ == "__main__":
    main()
