"""TCP sockets of every kind the connection table holds, kept open until
killed (the lab kills what runs in its namespaces). Run inside a lab's namespaces.

  tcp_connections.py serve ADDRESS PORT
      listens, accepts, and closes each connection once its peer has
  tcp_connections.py hold ADDRESS PORTS SERVER PORT CONNECTIONS CLOSED
      listens on ADDRESS at each of PORTS (comma-separated), makes
      CONNECTIONS to SERVER:PORT and closes CLOSED of them first, so that
      they wait in TIME_WAIT here

Says "ready" on standard output once every socket is where it should be."""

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


def time_wait_count():
    return states().count("06")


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
    deadline = time.monotonic() + 30  # the server's closes, on a busy machine
    while time_wait_count() < int(closed) and time.monotonic() < deadline:
        time.sleep(0.05)
    # Anything else says what the table held instead.
    print("ready" if time_wait_count() == int(closed) else f"no time-wait: {states()}", flush=True)
    while True:
        signal.pause()


if __name__ == "__main__":
    {"serve": serve, "hold": hold}[sys.argv[1]](*sys.argv[2:])
