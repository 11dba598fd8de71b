"""The cold start: the real program started as a fresh process each round, as
the records application starts it for every sheet, timed from just before
exec to its first painted frame with the preview; and, as the peer in the same
run, ImageMagick's convert doing the same crop and encode as a whole process,
and the floor: a bare Qt window of the same size with one line of text.

The program marks the stages of its start in the file that
ZUBRELT_STARTUP_MARKS names (CLOCK_MONOTONIC, the clock of time.monotonic_ns),
so the figures split into dynamic loading, the toolkit and its fonts, the
sheet's read and decode, the cut and preview, and the first paint.
"""

import os
import shutil
import statistics
import subprocess
import tempfile
import time

# The saved selection of the figure: 849 x 1132 at (756, 1508) of an A4 sheet
# at 300 dpi, slider at 40 (quality 60), fitted view, as a clerk leaves it.
CROP = (756, 1508, 1605, 2640)
SLIDER = 40


class Display:
    """An X server of our own for the rounds (Xvfb), on a free display."""

    def __enter__(self):
        for number in range(71, 99):
            if os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists(
                    "/tmp/.X%d-lock" % number):
                continue
            self.name = ":%d" % number
            self.process = subprocess.Popen(
                ["Xvfb", self.name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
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


def one_start(program, token, folder, display, extra_env):
    """One fresh start of the tool until its first frame with the preview."""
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


def measure(program, token, sheet, rounds, extra_env=None):
    """Median of each stage over the rounds, the first round (the disk's and
    the loader's caches filling) left out."""
    with tempfile.TemporaryDirectory(prefix="zb-cold-") as folder, Display() as display:
        prog = os.path.join(folder, "prog")
        os.makedirs(os.path.join(prog, "sysx"))
        os.makedirs(os.path.join(folder, "work"))
        # The program folder is where the executable really lies: a copy.
        shutil.copy2(program, os.path.join(prog, "zubrelt"))
        # With the photo finder module it loads from beside itself.
        shutil.copy2(os.path.join(os.path.dirname(program), "zubrelt_photo_finder.so"), prog)
        with open(os.path.join(folder, "work", "tempyy.bmp"), "wb") as f:
            f.write(sheet)
        one_start(program, token, folder, display.name, extra_env)
        splits = [stage_split(one_start(program, token, folder, display.name, extra_env))
                  for _ in range(rounds)]
    return {name: statistics.median(s[name] for s in splits) for name in splits[0]}


def convert_ms(sheet, rounds):
    """ImageMagick's convert doing the same crop and encode, as a whole process."""
    left, top, right, bottom = CROP
    geometry = "%dx%d+%d+%d" % (right - left, bottom - top, left, top)
    with tempfile.TemporaryDirectory(prefix="zb-convert-") as folder:
        source = os.path.join(folder, "sheet.bmp")
        with open(source, "wb") as f:
            f.write(sheet)
        times = []
        for round_number in range(rounds + 1):
            started = time.monotonic_ns()
            subprocess.run(["/usr/bin/convert", source, "-crop", geometry, "-quality",
                            str(100 - SLIDER), os.path.join(folder, "out.jpg")], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if round_number > 0:
                times.append((time.monotonic_ns() - started) / 1e6)
    return statistics.median(times)


def bare_window_ms(program, rounds):
    """The floor: a bare Qt window of the tool's size with one line of Chinese
    text (bench/floor/bare_window.cpp), to its first painted frame, the median
    of the rounds after the first; with the toolkit's share."""
    with tempfile.TemporaryDirectory(prefix="zb-bare-") as folder, Display() as display:
        marks = os.path.join(folder, "marks")
        until_first_frame([program], folder, marks, display.name, None)
        starts = [until_first_frame([program], folder, marks, display.name, None)
                  for _ in range(rounds)]
    return {"total": statistics.median(s["frame"] for s in starts),
            "toolkit": statistics.median(s["window"] - s["main"] for s in starts)}
