"""A real terminal for looking at Pelmora: a private X server (Xvfb), an
xterm on it with Debian's default resources and DejaVu Sans Mono, keys sent
as a keyboard would (XTEST, through xdotool), the screen read back both as
text with each cell's style (xterm's own print-immediate) and as pixels
(xwd)."""

import os
import re
import select
import subprocess
import time

FONT = "DejaVu Sans Mono"
FONT_SIZE = "11"
BORDER = 2  # xterm's internal border, its default; cells start inside it
PRINT_KEY = "ctrl+shift+F12"  # bound to print-immediate, never reaches Pelmora


class Failure(Exception):
    pass


def _run(*args, env=None):
    result = subprocess.run(list(args), capture_output=True, text=True, env=env)
    if result.returncode != 0:
        raise Failure(f"{args[0]} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def _wait(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


class Display:
    """Xvfb on the first free display number, ended on close."""

    def __init__(self, folder):
        self.log = open(os.path.join(folder, "xvfb.log"), "w")
        read_end, write_end = os.pipe()
        # -noreset: the server would otherwise start afresh whenever its last
        # client left, and refuse the next xterm meanwhile.
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=self.log, stderr=self.log, stdin=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                os.close(read_end)
                self.close()
                raise Failure(f"Xvfb did not start: {_said(self.log)}")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)

    def close(self):
        _end(self.server)
        self.log.close()


class XTerm:
    """One xterm running one command; its window is found by a title of its
    own, which the program inside may not change."""

    def __init__(self, display, folder, name, command, term, columns=80, rows=24, env=None):
        self.display, self.columns, self.rows = display, columns, rows
        self.folder = folder
        self.prefix = os.path.join(folder, name + "-text")
        self.title = f"pelmora-looks-{os.getpid()}-{name}"
        resources = [
            f"XTerm*printFileImmediate: {self.prefix}",
            "XTerm*printOptsImmediate: 1",
            "XTerm*printModeImmediate: 2",
            "XTerm*allowTitleOps: false",
            f"XTerm.vt100.translations: #override {_translation(PRINT_KEY)}: print-immediate()",
        ]
        argv = ["xterm", "-geometry", f"{columns}x{rows}", "-fa", FONT, "-fs", FONT_SIZE,
                "-b", str(BORDER), "-tn", term, "-title", self.title]
        for r in resources:
            argv += ["-xrm", r]
        child = dict(display.env, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        child.pop("NO_COLOR", None)
        child.update(env or {})
        self.log = open(os.path.join(folder, name + "-xterm.log"), "w")
        self.process = subprocess.Popen(argv + ["-e"] + command, env=child, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=self.log)
        try:
            self.window = _wait(self._find_window, 20, f"the xterm window {self.title}")
            _run("xdotool", "windowfocus", "--sync", self.window, env=display.env)
        except BaseException:
            self.close()
            raise

    def _find_window(self):
        if self.process.poll() is not None:
            raise Failure(f"xterm ended ({self.process.returncode}): {_said(self.log)}")
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{self.title}$"],
                               capture_output=True, text=True, env=self.display.env)
        ids = found.stdout.split()
        return ids[0] if ids else None

    def keys(self, *names):
        for name in names:
            _run("xdotool", "key", "--clearmodifiers", name, env=self.display.env)

    def cells(self):
        """The screen as xterm holds it: rows of (character, style) cells,
        padded to its width, the style being the SGR parameters xterm gives
        the cell ("" for none)."""
        before = set(self._printed())
        self.keys(PRINT_KEY)
        path = _wait(lambda: next(iter(set(self._printed()) - before), None), 10, "xterm's print-out")
        path = os.path.join(self.folder, path)
        # The file may be seen before xterm has written it whole.
        lines = _wait(lambda: _complete(path, self.rows), 10, "a whole print-out")
        os.remove(path)
        return [_cells(line, self.columns) for line in lines[:self.rows]]

    def _printed(self):
        base = os.path.basename(self.prefix)
        return [f for f in os.listdir(self.folder) if f.startswith(base)]

    def screenshot(self, path):
        """The window's pixels without its border, as an xwd file."""
        with open(path, "wb") as out:
            subprocess.run(["xwd", "-id", self.window, "-nobdrs", "-silent"], stdout=out, check=True,
                           env=self.display.env)

    def settle(self, shows, path, unlike=None, seconds=20):
        """Waits until the screen holds the text `shows`, differs from the
        screenshot `unlike` (the screen before the keys), and two screenshots
        in a row are the same; the cells of that screen."""
        def settled():
            cells = self.cells()
            if shows not in "\n".join(text_of(cells)):
                return None
            self.screenshot(path)
            with open(path, "rb") as f:
                first = f.read()
            if first == unlike:
                return None
            time.sleep(0.1)
            self.screenshot(path)
            with open(path, "rb") as f:
                return cells if f.read() == first else None
        try:
            return _wait(settled, seconds, f"a screen that shows {shows!r}")
        except Failure:
            lines = text_of(self.cells())
            raise Failure(f"no screen with {shows!r}; the screen is:\n" + "\n".join(lines))

    def close(self):
        _end(self.process)
        self.log.close()


def _end(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def _said(log):
    """What a process wrote to its log so far."""
    log.flush()
    with open(log.name) as f:
        return f.read().strip()


def _translation(key):
    """An xdotool key name as an Xt translation: ctrl+shift+F12 is
    Ctrl Shift <Key>F12."""
    *modifiers, name = key.split("+")
    return " ".join(m.capitalize() for m in modifiers) + f" <Key>{name}"


def _complete(path, rows):
    """The lines of a print-out once it holds every row, whole."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    return lines[:-1] if len(lines) > rows and lines[-1] == "" else None


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def _cells(line, columns):
    """One line of xterm's print-out with attributes: a line-size mark
    (ESC # 5), then each cell's SGR sequence and character."""
    line = line.removeprefix("\x1b#5")
    cells, style, at = [], "", 0
    for m in _SGR.finditer(line):
        cells += [(ch, style) for ch in line[at:m.start()]]
        style = "" if m.group(1) in ("", "0") else m.group(1).removeprefix("0;")
        at = m.end()
    cells += [(ch, style) for ch in line[at:]]
    return (cells + [(" ", "")] * columns)[:columns]


def text_of(cells):
    return ["".join(ch for ch, _ in row) for row in cells]
