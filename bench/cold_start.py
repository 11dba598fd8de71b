"""The cold start: the real program started as a fresh process each round, as
the records application starts it for every sheet, timed from just before
exec to its first painted frame with the preview; and, as the peer in the same
run, ImageMagick's convert doing the same crop and encode as a whole process,
and the floor: a bare Qt window of the same size with one line of text.

The program marks the stages of its start in the file that
ZUBRELT_STARTUP_MARKS names (CLOCK_MONOTONIC, the clock of time.monotonic_ns),
so the figures split into dynamic loading, the toolkit and its fonts, the
sheet's read and decode, the cut and preview, and the first paint.

Each start is made as a clerk's is: on an X server that has other clients
and so never resets between two programs (Xvfb -noreset: without it, Xvfb
resets when its last client leaves, and the next program's connection waits
for the reset, which added 15 to 20 ms to every start here and hid most of
the difference between two programs), and a pause after the last start, as
between two sheets (these virtual machines hand freed memory back to their
host within two seconds or so; a page touched afresh after that costs some
2.5 us to fault in, against 0.4 us at once after the last start). The
programs' starts take turns at random within each round, so the figures and
their peers see the same spells of a shared machine.
"""

import os
import random
import shutil
import statistics
import subprocess
import tempfile
import time

# The saved selection of the figure: 849 x 1132 at (756, 1508) of an A4 sheet
# at 300 dpi, slider at 40 (quality 60), fitted view, as a clerk leaves it.
CROP = (756, 1508, 1605, 2640)
SLIDER = 40
# Between two starts: as between two sheets, long enough for the machine to
# have taken back the memory the last start freed.
PAUSE_S = 3.0


class Display:
    """An X server of our own for the rounds (Xvfb), on a free display."""

    def __enter__(self):
        for number in range(71, 99):
            if os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists(
                    "/tmp/.X%d-lock" % number):
                continue
            self.name = ":%d" % number
            self.process = subprocess.Popen(
                ["Xvfb", self.name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 "-noreset"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.time() + 10
            while time.time() < deadline:
                if os.path.exists("/tmp/.X11-unix/X%d" % number):
                    time.sleep(0.2)
                    return self
                if self.process.poll() is not None:
                    break
                time.sleep(0.05)
            self.process.kill()
        raise RuntimeError("no X server could be started")

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()


def settings_text():
    left, top, right, bottom = CROP
    return ("[student]\r\n1001 Zhang Wei=\r\n[xppath]\r\npathx=\r\npathy=\r\nnamex=\r\n"
            "isonefile=0\r\n[position]\r\nxhrightlenx=4\r\nmex1=%d\r\nmey1=%d\r\nmex2=%d\r\n"
            "mey2=%d\r\n[rotat]\r\nrotatenum=0\r\nis3to4=1\r\niscut=0\r\n[compres]\r\n"
            "comprerate=%d\r\n" % (left, top, right, bottom, SLIDER)).encode()


def until_first_frame(argv, cwd, marks, display, extra_env):
    """Starts a fresh process and waits for its first frame: its marks, in ms
    since just before exec."""
    if os.path.exists(marks):
        os.remove(marks)
    env = dict(os.environ, DISPLAY=display, ZUBRELT_STARTUP_MARKS=marks)
    env.pop("QT_QPA_PLATFORM", None)
    env.update(extra_env or {})
    started = time.monotonic_ns()
    child = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 30
        text = ""
        while "frame " not in text:
            if child.poll() is not None:
                raise RuntimeError("%s ended before its first frame" % argv[0])
            if time.time() > deadline:
                raise RuntimeError("no first frame after 30 s")
            time.sleep(0.001)
            try:
                with open(marks) as f:
                    text = f.read()
            except OSError:
                text = ""
    finally:
        child.kill()
        child.wait()
    stages = {}
    for line in text.splitlines():
        name, stamp = line.split()[:2]
        stages.setdefault(name, (int(stamp) - started) / 1e6)
    return stages


def one_start(token, folder, display, extra_env):
    """One fresh start of the tool in `folder` (the program under prog/, the
    sheet under work/) until its first frame with the preview."""
    prog, work = os.path.join(folder, "prog"), os.path.join(folder, "work")
    with open(os.path.join(prog, "sysx", "xjpara.ini"), "wb") as f:
        f.write(settings_text())
    for name in ("tempyy.jpg",):
        path = os.path.join(work, name)
        if os.path.exists(path):
            os.remove(path)
    return until_first_frame([os.path.join(prog, "zubrelt"), token], work,
                             os.path.join(folder, "marks"), display, extra_env)


def stage_split(marks):
    """The stages of one start, in ms. The sheet is read and decoded, and the
    first preview made, on a thread of their own while the toolkit starts, so
    those two stages overlap the toolkit's."""
    sheet_done = marks.get("sheet", marks["main"])
    return {
        "total": marks["frame"],
        "dynamic loading": marks["main"],
        "toolkit and fonts": marks["window"] - marks["main"],
        "sheet read and decode": sheet_done - marks["main"],
        "cut and preview": marks["preview"] - max(marks["window"], sheet_done),
        "first paint": marks["frame"] - marks["preview"],
    }


class ToolStarts:
    """Fresh starts of the tool on one sheet, in a program folder of its own
    (the executable copied there, as the program folder is where it lies)."""

    def __init__(self, top, name, program, token, sheet, extra_env=None):
        self.folder = os.path.join(top, name)
        prog = os.path.join(self.folder, "prog")
        os.makedirs(os.path.join(prog, "sysx"))
        os.makedirs(os.path.join(self.folder, "work"))
        shutil.copy2(program, os.path.join(prog, "zubrelt"))
        # With the photo finder module it loads from beside itself.
        shutil.copy2(os.path.join(os.path.dirname(program), "zubrelt_photo_finder.so"), prog)
        with open(os.path.join(self.folder, "work", "tempyy.bmp"), "wb") as f:
            f.write(sheet)
        self.token, self.extra_env = token, extra_env

    def __call__(self, display):
        return stage_split(one_start(self.token, self.folder, display, self.extra_env))


class BareWindowStarts:
    """The floor: a bare Qt window of the tool's size with one line of
    Chinese text (bench/floor/bare_window.cpp), to its first painted frame."""

    def __init__(self, top, program):
        self.folder = os.path.join(top, "bare")
        os.makedirs(self.folder)
        self.program = program

    def __call__(self, display):
        marks = until_first_frame([self.program], self.folder, os.path.join(self.folder, "marks"),
                                  display, None)
        return {"total": marks["frame"], "toolkit": marks["window"] - marks["main"]}


class ConvertRuns:
    """ImageMagick's convert doing the same crop and encode, as a whole process."""

    def __init__(self, top, sheet):
        self.folder = os.path.join(top, "convert")
        os.makedirs(self.folder)
        self.source = os.path.join(self.folder, "sheet.bmp")
        with open(self.source, "wb") as f:
            f.write(sheet)

    def __call__(self, display):
        left, top, right, bottom = CROP
        geometry = "%dx%d+%d+%d" % (right - left, bottom - top, left, top)
        started = time.monotonic_ns()
        subprocess.run(["/usr/bin/convert", self.source, "-crop", geometry, "-quality",
                        str(100 - SLIDER), os.path.join(self.folder, "out.jpg")], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return {"total": (time.monotonic_ns() - started) / 1e6}


def measure(make_starts, rounds, pause=PAUSE_S):
    """Each starter's figures, the median of `rounds` rounds after one that
    fills the disk's and the loader's caches; in each round every starter
    starts once, in an order drawn at random, each after the pause.
    `make_starts(top)` gives {name: starter} with their folders under top."""
    with tempfile.TemporaryDirectory(prefix="zb-cold-") as top, Display() as display:
        starters = make_starts(top)
        names = list(starters)
        figures = {name: [] for name in names}
        for round_number in range(rounds + 1):
            random.shuffle(names)
            for name in names:
                time.sleep(pause)
                split = starters[name](display.name)
                if round_number > 0:
                    figures[name].append(split)
    return {name: {stage: statistics.median(s[stage] for s in splits) for stage in splits[0]}
            for name, splits in figures.items()}
