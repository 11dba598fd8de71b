"""The cold start in CPU time: the main thread's CPU time from exec to the
first painted frame, for the tool and for the bare Qt window, on the same
fresh starts under Xvfb as bench/cold_start.py.

Wall times on a machine shared with other work move by 20 % or more from run
to run; the main thread's CPU time up to the first frame is what the tool
itself spends on that path, and barely moves with the load. The marks carry
the CPU time of the thread that wrote them (the fourth field), so each
stage's share of the main thread is the difference of two marks.

    python3 bench/cold_cpu.py BUILD_DIR [ROUNDS]
"""

import os
import shutil
import statistics
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cold_start  # noqa: E402

A4 = (2480, 3508)
MAIN_THREAD = ("main", "toolkit", "window", "preview", "shown", "frame")


def bmp24(width, height):
    """The sheet of scripts/bench: a 24-bit bottom-up BMP, varied pixels."""
    stride = (width * 3 + 3) & ~3
    header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 54 + stride * height, 0, 0, 54, 40,
                         width, height, 1, 24, 0, stride * height, 2835, 2835, 0, 0)
    pattern = bytes(((i * 7) ^ (i >> 5)) & 0xFF for i in range(stride + 4096))
    rows = [pattern[(y * 97) % 4096:(y * 97) % 4096 + stride] for y in range(height)]
    return header + b"".join(rows)


def cpu_marks(marks):
    """The main thread's CPU time at each of its marks, in ms."""
    found = {}
    with open(marks) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 4 and fields[0] in MAIN_THREAD:
                found.setdefault(fields[0], int(fields[3]) / 1e6)
    return found


def retried(start):
    """One start; a start that ends before its first frame (the display lost
    to another run on the shared machine) is tried again, twice at most."""
    for attempt in range(3):
        try:
            return start()
        except RuntimeError as error:
            print("cold_cpu: %s, again" % error, file=sys.stderr)
            if attempt == 2:
                raise
    return None


def token(build):
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("ZUBRELT_LAUNCH_TOKEN:"):
                return line.split("=", 1)[1].strip()
    return "stuphoto"


def tool_rounds(build, rounds):
    program = os.path.join(build, "bin", "zubrelt")
    with tempfile.TemporaryDirectory(prefix="zb-cpu-") as folder, \
            cold_start.Display() as display:
        prog = os.path.join(folder, "prog")
        os.makedirs(os.path.join(prog, "sysx"))
        os.makedirs(os.path.join(folder, "work"))
        shutil.copy2(program, os.path.join(prog, "zubrelt"))
        shutil.copy2(os.path.join(build, "bin", "zubrelt_photo_finder.so"), prog)
        with open(os.path.join(folder, "work", "tempyy.bmp"), "wb") as f:
            f.write(bmp24(*A4))
        marks = os.path.join(folder, "marks")
        runs = []
        for number in range(rounds + 1):
            wall = retried(lambda: cold_start.one_start(token(build), folder,
                                                        display.name, None))
            if number > 0:
                runs.append((wall["frame"], cpu_marks(marks)))
    return runs


def bare_rounds(build, rounds):
    program = os.path.join(build, "bench", "zubrelt_bare_window")
    with tempfile.TemporaryDirectory(prefix="zb-cpu-bare-") as folder, \
            cold_start.Display() as display:
        marks = os.path.join(folder, "marks")
        runs = []
        for number in range(rounds + 1):
            wall = retried(lambda: cold_start.until_first_frame([program], folder, marks,
                                                                display.name, None))
            if number > 0:
                runs.append((wall["frame"], cpu_marks(marks)))
    return runs


def report(name, runs):
    cpu = statistics.median(r[1]["frame"] for r in runs)
    wall = statistics.median(r[0] for r in runs)
    stages = []
    for before, after in zip(MAIN_THREAD, MAIN_THREAD[1:]):
        if all(before in r[1] and after in r[1] for r in runs):
            share = statistics.median(r[1][after] - r[1][before] for r in runs)
            stages.append("%s->%s %.1f" % (before, after, share))
    print("%-5s dynamic loading (CPU) %.1f ms" % (name, statistics.median(r[1]["main"] for r in runs)))
    print("%-5s main thread CPU to the first frame %.1f ms (min %.1f, max %.1f), wall %.0f ms"
          % (name, cpu, min(r[1]["frame"] for r in runs), max(r[1]["frame"] for r in runs), wall))
    print("      " + ", ".join(stages))
    return cpu


def main():
    # Absolute: each program runs in a folder of its own.
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    tool = report("tool", tool_rounds(build, rounds))
    bare = report("bare", bare_rounds(build, rounds))
    print("ratio (main thread CPU) %.2f" % (tool / bare))


if __name__ == "__main__":
    main()
