"""Kills the real program with SIGKILL at random moments of scripted sessions,
over and over, and checks after every kill what a crash may leave:

- the settings file parses, and the records application's sections (the
  students, the folders, the number length) are byte for byte as it wrote them;
- every photo is the old file or a new one, whole (a complete JPEG);
- temporary files left by a killed replacement are never named like a photo,
  and the next start that gets as far as its clean-up removes them.

Usage: crash_driver.py PROGRAM TOKEN PROG WORK PHOTOS ROUNDS SECONDS SEED
"""

import os
import random
import re
import signal
import subprocess
import sys
import time

PROGRAM, TOKEN, PROG, WORK, PHOTOS = sys.argv[1:6]
ROUNDS, SECONDS, SEED = int(sys.argv[6]), float(sys.argv[7]), int(sys.argv[8])
INI = os.path.join(PROG, "sysx", "xjpara.ini")
MARKS = os.path.join(WORK, "..", "marks")
TEMPORARY = re.compile(r"^\..+\.[A-Za-z0-9]{6}$")

# The window is centred on the 1280 x 1024 screen: its client area starts here,
# and the sheet view two pixels further in.
WIN_X, WIN_Y = (1280 - 787) // 2, (1024 - 511) // 2


def sections(data):
    """The file's sections, each as its exact bytes, keyed by the lower-case
    name; fails on a line that is neither a section, a key nor blank."""
    found, name, lines = {}, None, []
    for line in data.split(b"\r\n")[:-1] if data.endswith(b"\r\n") else data.split(b"\r\n"):
        if line.startswith(b"[") and line.endswith(b"]"):
            if name is not None:
                found[name] = b"\r\n".join(lines)
            name, lines = line[1:-1].lower(), [line]
        elif b"=" in line or not line.strip():
            if name is None:
                raise ValueError("a key before any section: %r" % line)
            lines.append(line)
        else:
            raise ValueError("a line that is no key: %r" % line)
    if name is not None:
        found[name] = b"\r\n".join(lines)
    return found


def key_value(section_bytes, key):
    for line in section_bytes.split(b"\r\n")[1:]:
        name, _, value = line.partition(b"=")
        if name.strip().lower() == key:
            return value.strip()
    return None


def whole_jpeg(path):
    with open(path, "rb") as f:
        data = f.read()
    if not (data.startswith(b"\xff\xd8") and data.rstrip(b"\0").endswith(b"\xff\xd9")):
        return False
    decoded = subprocess.run(["djpeg", "-pnm", path], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    return decoded.returncode == 0 and not decoded.stderr


def temporaries():
    found = set()
    for folder in (os.path.join(PROG, "sysx"), WORK, PHOTOS):
        for name in os.listdir(folder):
            if TEMPORARY.match(name):
                found.add(os.path.join(folder, name))
    return found


def marks():
    try:
        with open(MARKS) as f:
            return {line.split()[0] for line in f if line.strip()}
    except OSError:
        return set()


def xdotool_script(rnd):
    """One scripted piece of a clerk's session, as one xdotool command."""
    base = ["xdotool", "sleep", "%.2f" % rnd.uniform(0.15, 0.4)]
    choice = rnd.randrange(4)
    if choice == 0:  # quality steps on the slider, which has the focus
        keys = [rnd.choice(["Down", "Up", "Page_Down", "Page_Up"]) for _ in range(6)]
        return base + ["key", "--delay", "25"] + keys
    if choice == 1:  # turn, view and lock buttons
        return base + ["key", "--delay", "25", "Tab", "Tab", "space", "Tab", "space", "Tab",
                       "space"]
    if choice == 2:  # choose the first student and save over the old photo
        return base + ["key", "--delay", "30", "shift+Tab", "Down", "shift+Tab", "space",
                       "sleep", "0.15", "key", "y"]
    x1, y1 = rnd.randrange(5, 150), rnd.randrange(5, 200)
    x2, y2 = x1 + rnd.randrange(30, 180), y1 + rnd.randrange(30, 220)
    return base + ["mousemove", str(WIN_X + 2 + x1), str(WIN_Y + 2 + y1), "mousedown", "1",
                   "mousemove", str(WIN_X + 2 + (x1 + x2) // 2), str(WIN_Y + 2 + (y1 + y2) // 2),
                   "mousemove", str(WIN_X + 2 + x2), str(WIN_Y + 2 + y2), "mouseup", "1"]


def main():
    with open(INI, "rb") as f:
        records = sections(f.read())
    kept = {name: records[name] for name in (b"student", b"xppath")}
    number_length = key_value(records[b"position"], b"xhrightlenx")
    photo = os.path.join(PHOTOS, "1001.jpg")
    with open(photo, "rb") as f:
        old_photo = f.read()
    known_whole = {old_photo}

    rnd = random.Random(SEED)
    deadline = time.time() + SECONDS
    env = dict(os.environ, ZUBRELT_STARTUP_MARKS=MARKS)
    kills = leftovers_seen = leftovers_removed = 0
    previous_leftovers = set()
    while kills < ROUNDS and time.time() < deadline:
        if os.path.exists(MARKS):
            os.remove(MARKS)
        app = subprocess.Popen([PROGRAM, TOKEN], cwd=WORK, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        script = subprocess.Popen(xdotool_script(rnd), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        # Now and then at once (in start-up), mostly while the keys go in.
        time.sleep(rnd.choice([rnd.uniform(0.0, 0.15), rnd.uniform(0.15, 0.9)]))
        app.send_signal(signal.SIGKILL)
        app.wait()
        script.kill()
        script.wait()
        # A script killed between a press and its release leaves the key or
        # the button down in the server, and a held Shift turns the last Esc
        # into Shift+Esc: let go of all of them, as a clerk's hands would.
        subprocess.run(["xdotool", "keyup", "shift", "Tab", "Down", "Up", "Page_Down",
                        "Page_Up", "space", "y", "mouseup", "1"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        kills += 1
        where = "after kill %d" % kills

        with open(INI, "rb") as f:
            now = sections(f.read())
        for name, data in kept.items():
            if now.get(name) != data:
                raise SystemExit("%s: the section [%s] changed" % (where, name.decode()))
        if key_value(now[b"position"], b"xhrightlenx") != number_length:
            raise SystemExit("%s: xhrightlenx changed" % where)
        for section, key in ((b"position", b"mex1"), (b"rotat", b"rotatenum"),
                             (b"compres", b"comprerate")):
            value = key_value(now.get(section, b""), key)
            if value is not None and not re.fullmatch(rb"-?[0-9]+", value):
                raise SystemExit("%s: %s holds %r" % (where, key.decode(), value))

        with open(photo, "rb") as f:
            data = f.read()
        if data not in known_whole:
            if not whole_jpeg(photo):
                raise SystemExit("%s: the photo is not a whole JPEG" % where)
            known_whole.add(data)
        preview = os.path.join(WORK, "tempyy.jpg")
        if os.path.exists(preview) and not whole_jpeg(preview):
            raise SystemExit("%s: the preview is not a whole JPEG" % where)
        for name in os.listdir(PHOTOS):
            if not TEMPORARY.match(name) and name != "1001.jpg":
                raise SystemExit("%s: a stray file named like a photo: %s" % (where, name))

        leftovers = temporaries()
        if "cleaned" in marks():
            stale = previous_leftovers & leftovers
            if stale:
                raise SystemExit("%s: a start left %s behind" % (where, sorted(stale)))
            leftovers_removed += len(previous_leftovers)
        leftovers_seen += len(leftovers - previous_leftovers)
        previous_leftovers = leftovers

    if kills < ROUNDS:
        raise SystemExit("only %d kills in %.0f s" % (kills, SECONDS))
    # One more start, to its clean-up: nothing a kill left stays.
    if os.path.exists(MARKS):
        os.remove(MARKS)
    app = subprocess.Popen([PROGRAM, TOKEN], cwd=WORK, env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.time() + 30
    while not {"cleaned", "frame"} <= marks() and time.time() < end:
        time.sleep(0.02)
    # Closed as a clerk closes it, which finishes every write first. The
    # window may not have the keyboard yet when the first Esc goes out.
    end = time.time() + 15
    while app.poll() is None and time.time() < end:
        subprocess.run(["xdotool", "key", "Escape"], check=False)
        try:
            app.wait(timeout=0.5)
        except subprocess.TimeoutExpired:
            pass
    if app.poll() is None:
        app.kill()
        raise SystemExit("the last start did not end on Esc")
    if temporaries():
        raise SystemExit("left behind after a clean start: %s" % sorted(temporaries()))
    print("%d kills; %d leftover files appeared, %d were removed by the next start; "
          "%d different whole photos" % (kills, leftovers_seen, leftovers_removed,
                                         len(known_whole)))


main()
