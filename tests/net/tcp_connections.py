"""TCP sockets of every kind the connection table holds, kept open until
killed (the lab kills what runs in its namespaces). Run inside a lab's namespaces.

  tcp_connections.py serve ADDRESS PORT
      listens, accepts, and closes each connection once its peer has
  tcp_connections.py hold ADDRESS PORTS SERVER PORT CONNECTIONS CLOSED
      listens on ADDRESS at each of PORTS (comma-separated), makes
      CONNECTIONS to SERVER:PORT and closes CLOSED of them first, so that
      they wait in TIME_WAIT here

Says "ready" on standard output once every socket is where it should be."""

import re
import select
import signal
import socket
import sys
import time


def serve(address, port):
    listener = socket.socket()
    listener.bind((address, int(port)))
    listener.listen(64)
    print("ready", flush=True)
    peers = []
    while True:
        readable, _, _ = select.select([listener] + peers, [], [])
        for r in readable:
            if r is listener:
                peers.append(listener.accept()[0])
            elif r in peers and not r.recv(64):
                peers.remove(r)
                r.close()


def states():
    """The state of each row of the connection table, as it writes it."""
    with open("/proc/net/tcp") as table:
        return sorted(row.split()[3] for row in list(table)[1:])


def counter_tables(text):
    """The tables of /proc/net/snmp or /proc/net/netstat (a line of names,
    then a line of values): each protocol's counters by name."""
    lines = text.splitlines()
    return {names.split(":")[0]: dict(zip(names.split()[1:], map(int, values.split()[1:])))
            for names, values in zip(lines[::2], lines[1::2])}


def ended_early():
    """The TCP counters that are not zero, of those that count connections
    reset, aborted or taken out of TIME_WAIT."""
    counts = {}
    for path in ("/proc/self/net/netstat", "/proc/self/net/snmp"):
        with open(path) as f:
            for table in counter_tables(f.read()).values():
                counts.update((n, v) for n, v in table.items() if v and re.search(r"Rst|Reset|Abort|TW|Timeout", n))
    return counts


# The client's side of a close not yet done: FIN_WAIT1, FIN_WAIT2, CLOSING.
CLOSING_STATES = {"04", "05", "0B"}


def settled(open_connections):
    """Whether every close has run its course: the open connections still
    established, none in the middle of its close, and one in TIME_WAIT at
    least (the kernel has once ended a closed connection without TIME_WAIT,
    so not every one of them is sure to wait there)."""
    now = states()
    return (now.count("01") == open_connections and not CLOSING_STATES & set(now) and "06" in now)


def hold(address, ports, server, port, connections, closed):
    listeners = []
    for p in ports.split(","):
        s = socket.socket()
        s.bind((address, int(p)))
        s.listen(8)
        listeners.append(s)
    clients = [socket.create_connection((server, int(port))) for _ in range(int(connections))]
    for c in clients[:int(closed)]:
        c.close()
    open_connections = int(connections) - int(closed)
    deadline = time.monotonic() + 30  # the server's closes, on a busy machine
    while not settled(open_connections):
        if time.monotonic() > deadline:
            # What the table held instead, and the namespace's counters of
            # connections ended early.
            print(f"not settled: {states()} {ended_early()}", flush=True)
            break
        time.sleep(0.05)
    else:
        print("ready", flush=True)
    while True:
        signal.pause()


if __name__ == "__main__":
    {"serve": serve, "hold": hold}[sys.argv[1]](*sys.argv[2:])
