#!/usr/bin/env python3
"""Soak: the live Pelmora in a DHCP lab's client namespaces (a veth pair,
dnsmasq, dhcpcd holding a lease; tests/net/netns_lab.py), on an 80 x 24
pseudo-terminal of its own, through many cycles of: "R", "Stats...", the
report scrolled, the report closed, About opened and closed. Its peak and
current resident size (VmHWM, VmRSS) and its open descriptors are read
after a warm-up and at the end, and must stay flat. Pelmora is ended by
File, Close. A sanitizer build goes through the same script: its reports
go to files of the run's own, which must stay empty, and its end must be
clean (exit code 1, as every normal end).

Usage (as root): bench/soak/soak.py PELMORA [CYCLES]   (CYCLES: 10000)
"""

import glob
import os
import select
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # the lab it imports leaves nothing in the source tree
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "net"))
from netns_lab import Lab  # noqa: E402

WARM_UP = 20
STEP_SECONDS = 30  # far beyond any step; a step that takes longer is a hang


def tap(column, row, button=0):
    """A press and release at a cell counted from 0, in the SGR form."""
    return f"\x1b[<{button};{column + 1};{row + 1}M\x1b[<{button};{column + 1};{row + 1}m"


# What a cycle types, and what the screen writes once it has been taken.
R_BUTTON = tap(71, 1)
STATS_BUTTON = tap(12, 19)
WHEEL_DOWN = tap(20, 10, 65)
ESCAPE = "\x1b"
F10 = "\x1b[21~"
ENTER = "\r"
CYCLE = [
    (R_BUTTON, None),
    (STATS_BUTTON, "Host Info"),
    (WHEEL_DOWN * 5, None),
    (ESCAPE, "Stats..."),
    (F10, "About Pelmora"),
    (ENTER, "version 1.0.0"),
    (ENTER, "Stats..."),
]


class OnPty:
    """Pelmora on a new pseudo-terminal, inside the lab's namespaces."""

    def __init__(self, lab, pelmora, environment):
        master, slave = os.openpty()
        os.set_blocking(master, False)
        subprocess.run(["stty", "rows", "24", "cols", "80"], stdin=slave, check=True)
        self.master = master
        self.output = b""
        self.process = subprocess.Popen(
            ["nsenter", "-t", str(lab.holder.pid), "-m", "-n", "--", "env", *environment, pelmora],
            stdin=slave, stdout=slave, stderr=slave, start_new_session=True, pass_fds=())
        os.close(slave)

    def type(self, text):
        self.output = b""
        os.write(self.master, text.encode())

    def read(self, seconds):
        ready, _, _ = select.select([self.master], [], [], seconds)
        if ready:
            try:
                self.output += os.read(self.master, 65536)
            except OSError:
                pass

    def wait_for(self, text):
        wanted = text.encode()
        deadline = time.monotonic() + STEP_SECONDS
        while wanted not in self.output:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError(f"{text!r} did not show (exit {self.process.poll()}): {self.output[-2000:]!r}")
            self.read(0.5)

    def drain(self):
        self.read(0)

    def figures(self):
        status = {}
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                key, _, value = line.partition(":")
                status[key] = value.strip()
        descriptors = len(os.listdir(f"/proc/{self.process.pid}/fd"))
        kib = {key: int(status[key].split()[0]) for key in ("VmHWM", "VmRSS")}
        return {"peak_kib": kib["VmHWM"], "resident_kib": kib["VmRSS"], "descriptors": descriptors}


def run_cycle(pelmora):
    for keys, shows in CYCLE:
        pelmora.type(keys)
        if shows:
            pelmora.wait_for(shows)
        else:
            pelmora.drain()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    cycles = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    lab = Lab(None)
    try:
        lab.start_dhcpcd()
        runtime = f"{lab.tmp}/runtime"
        os.mkdir(runtime, 0o700)
        reports = f"{lab.tmp}/sanitizer"
        environment = [f"XDG_RUNTIME_DIR={runtime}", "TERM=xterm-256color", "LANG=C.UTF-8",
                       f"ASAN_OPTIONS=log_path={reports}.asan", f"UBSAN_OPTIONS=log_path={reports}.ubsan:print_stacktrace=1"]
        pelmora = OnPty(lab, binary, environment)
        pelmora.wait_for("Lease expires")
        for _ in range(WARM_UP):
            run_cycle(pelmora)
        before = pelmora.figures()
        start = time.monotonic()
        for cycle in range(1, cycles + 1):
            run_cycle(pelmora)
            if cycle % 1000 == 0:
                print(f"  after {cycle} cycles: {pelmora.figures()}", flush=True)
        seconds = time.monotonic() - start
        after = pelmora.figures()
        pelmora.type(F10)
        pelmora.wait_for("Close")
        pelmora.type("\x1b[A" + ENTER)  # Close is the last item
        try:
            status = pelmora.process.wait(timeout=120)
        except subprocess.TimeoutExpired:
            pelmora.process.send_signal(signal.SIGKILL)
            status = "did not end"
        found = sorted(glob.glob(f"{reports}.*"))
        print(f"{binary}: {cycles} cycles in {seconds:.1f} s ({1000 * seconds / cycles:.2f} ms a cycle)")
        print(f"  after {WARM_UP} warm-up cycles: {before}")
        print(f"  after {cycles} more cycles:   {after}")
        print(f"  exit code {status}; sanitizer reports: {found if found else 'none'}")
        for path in found:
            with open(path) as f:
                print(f.read())
        # Flat: not one descriptor more, and the peak within a few pages. A
        # sanitizer build holds freed memory back (AddressSanitizer's
        # quarantine) until its cap: its size says nothing of Pelmora's.
        with open(binary, "rb") as f:
            sanitized = b"__asan_init" in f.read()
        flat = after["descriptors"] == before["descriptors"] and (
            sanitized or after["peak_kib"] - before["peak_kib"] <= 64)
        clean = status == 1 and not found
        print("  flat" if flat else "  NOT FLAT", "(descriptors only: a sanitizer build)" if sanitized else "",
              "and clean" if clean else "and NOT CLEAN")
        sys.exit(0 if flat and clean else 1)
    finally:
        lab.close()


if __name__ == "__main__":
    main()
