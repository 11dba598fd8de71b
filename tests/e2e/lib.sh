# shellcheck shell=bash
# Shared by the end-to-end tests: the real program in its own Xvfb (no window
# manager), driven by xdotool, checked by the files it writes.
#
#   source lib.sh ZUBRELT [DEMO_SHEET [TOKEN [PHOTO_SHEETS]]]
#
# Every wait here is bounded; every process started here is stopped by its
# own pid when the test ends; each test gets its own display and folder. A
# failed test keeps its folder (screenshots, logs) and says where.

set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ZUBRELT=$(realpath "${1:?usage: $0 PATH_TO_ZUBRELT [PATH_TO_DEMO_SHEET [LAUNCH_TOKEN [PATH_TO_PHOTO_SHEETS]]]}")
# shellcheck disable=SC2034 # for the tests that source this
DEMO_SHEET=${2:-}
TOKEN=${3:-stuphoto}
# shellcheck disable=SC2034 # for the tests that source this
PHOTO_SHEETS=${4:-}
# Debian's own interpreter when there is one: a version manager's shim in front
# of python3 can cost a second a call, and the oracle is called often.
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=$(command -v python3)
ORACLE=("$PYTHON" "$E2E_DIR/oracle.py")

# The screen the program centres itself on.
SCREEN_W=1280
SCREEN_H=1024
# The window's client area, and the sheet view's place in it (inside the sheet box's
# 2-pixel border).
WIN_W=787
WIN_H=511
SHEET_VIEW_X=2
SHEET_VIEW_Y=2

export LC_ALL=C.UTF-8
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING || true

TEST_NAME=$(basename "$0" .sh)
WORK_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/zubrelt-$TEST_NAME.XXXXXX")
export XDG_RUNTIME_DIR="$WORK_ROOT/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

XVFB_PID=""
APP_PID=""
APP_STATUS=""
EXTRA_PIDS=()
CHECKS=0
WIN_ID=""
WIN_X=0
WIN_Y=0

START_US=${EPOCHREALTIME/./}
elapsed() {
  local us=$((${EPOCHREALTIME/./} - START_US))
  printf '%d.%01ds' $((us / 1000000)) $((us % 1000000 / 100000))
}

note() { echo "  . $*"; }

fail() {
  echo "FAIL - $*"
  exit 1
}

# check DESCRIPTION COMMAND...: runs the command, which must succeed.
check() {
  local what=$1
  shift
  if "$@"; then
    CHECKS=$((CHECKS + 1))
    echo "ok   - $what [$(elapsed)]"
  else
    fail "$what"
  fi
}

stop_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
  kill -TERM "$pid" 2>/dev/null || true
  local i
  for i in $(seq 40); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  local pid
  for pid in "${EXTRA_PIDS[@]}"; do stop_pid "$pid"; done
  stop_pid "$APP_PID"
  stop_pid "$XVFB_PID"
  if [ "$status" -eq 0 ]; then
    rm -rf "$WORK_ROOT"
    echo "$TEST_NAME: $CHECKS checks passed"
  else
    echo "$TEST_NAME: FAILED after $CHECKS passed checks; files kept in $WORK_ROOT"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# wait_until SECONDS COMMAND...: polls the command (quietly) until it
# succeeds; fails once the time is up.
now_us() { echo "${EPOCHREALTIME/./}"; }
wait_until() {
  local deadline=$(($(now_us) + $1 * 1000000))
  shift
  while :; do
    if "$@" >/dev/null 2>&1; then return 0; fi
    [ "$(now_us)" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

xdo() { timeout 5 xdotool "$@"; }

# ---------------------------------------------------------------------------
# X server

display_free() { [ ! -e "/tmp/.X$1-lock" ] && [ ! -e "/tmp/.X11-unix/X$1" ]; }
# Ours is up when the lock file names it (not a server that another test
# started a moment earlier with the same number) and it answers.
xvfb_up() {
  [ "$(tr -d ' \n' <"/tmp/.X$1-lock")" = "$XVFB_PID" ] && xdpyinfo -display ":$1"
}
xvfb_up_or_gone() { xvfb_up "$1" || ! kill -0 "$XVFB_PID"; }

start_xvfb() {
  local start=$((100 + (RANDOM % 400))) n tries
  for ((tries = 0; tries < 40; tries++)); do
    n=$((start + tries))
    display_free "$n" || continue
    Xvfb ":$n" -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp -noreset \
      >"$WORK_ROOT/xvfb-$n.log" 2>&1 &
    XVFB_PID=$!
    if wait_until 10 xvfb_up_or_gone "$n" && xvfb_up "$n" >/dev/null 2>&1; then
      export DISPLAY=":$n"
      note "Xvfb on $DISPLAY (pid $XVFB_PID)"
      return 0
    fi
    # Another server took the number first, or this one did not come up.
    stop_pid "$XVFB_PID"
    XVFB_PID=""
  done
  fail "no X server could be started"
}

# ---------------------------------------------------------------------------
# Program folder, working directory, program

# make_folders: PROG (with sysx/, a copy of the binary, the modules it loads
# from beside itself and the windowless pass), WORK, PHOTOS.
make_folders() {
  PROG="$WORK_ROOT/prog"
  WORK="$WORK_ROOT/work"
  PHOTOS="$WORK_ROOT/photos"
  mkdir -p "$PROG/sysx" "$WORK" "$PHOTOS"
  cp "$ZUBRELT" "$PROG/zubrelt"
  local module
  for module in "$(dirname "$ZUBRELT")"/zubrelt_*.so "$(dirname "$ZUBRELT")"/zubrelt-pass; do
    if [ -f "$module" ]; then cp "$module" "$PROG/"; fi
  done
  INI="$PROG/sysx/xjpara.ini"
}

# start_on_demo_sheet: the X server, the folders, and the demo sheet as
# SHEET (WORK/tempyy.bmp), for the tests given DEMO_SHEET.
start_on_demo_sheet() {
  [ -n "$DEMO_SHEET" ] || fail "usage: $0 ZUBRELT DEMO_SHEET [TOKEN]"
  start_xvfb
  make_folders
  SHEET="$WORK/tempyy.bmp"
  QT_QPA_PLATFORM=offscreen "$DEMO_SHEET" "$SHEET"
}

# start_on_generated_sheet MODE...: the X server, the folders, and a sheet
# drawn by `zubrelt_photo_sheets MODE...` as SHEET (WORK/tempyy.bmp), with
# what was drawn on it (its JSON) as TRUTH, for the tests given PHOTO_SHEETS.
start_on_generated_sheet() {
  [ -n "$PHOTO_SHEETS" ] || fail "usage: $0 ZUBRELT DEMO_SHEET TOKEN PHOTO_SHEETS"
  start_xvfb
  make_folders
  SHEET="$WORK/tempyy.bmp"
  TRUTH="$WORK_ROOT/truth.json"
  QT_QPA_PLATFORM=offscreen "$PHOTO_SHEETS" "$@" "$WORK_ROOT/sheet.bmp" \
    >/dev/null 2>"$WORK_ROOT/photo_sheets.log" ||
    fail "zubrelt_photo_sheets $*: $(cat "$WORK_ROOT/photo_sheets.log")"
  mv "$WORK_ROOT/sheet.bmp" "$SHEET"
  mv "$WORK_ROOT/sheet.json" "$TRUTH"
}

# write_ini LINE...: the settings file, in GBK with CRLF, as the records
# application writes it.
write_ini() {
  printf '%s\r\n' "$@" | iconv -f UTF-8 -t GBK >"$INI"
}

# ini_get SECTION KEY: the value as the tool reads it (names without regard
# to case, the first key of that name, blanks around the value removed).
ini_get() {
  LC_ALL=C awk -v s="$1" -v k="$2" '
    { sub(/\r$/, "") }
    /^[ \t]*\[/ { sec = $0; sub(/^[ \t]*\[/, "", sec); sub(/\].*/, "", sec); in_s = tolower(sec) == tolower(s); next }
    in_s && index($0, "=") > 0 {
      i = index($0, "="); key = substr($0, 1, i - 1); val = substr($0, i + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", key); gsub(/^[ \t]+|[ \t]+$/, "", val)
      if (tolower(key) == tolower(k)) { print val; found = 1; exit }
    }
    END { exit found ? 0 : 1 }' "$INI"
}
ini_is() { [ "$(ini_get "$1" "$2")" = "$3" ]; }

# start_app: starts PROG/zubrelt in WORK with the launch token.
# start_app_with ARGUMENT...: the same with these arguments (maybe none).
start_app() { start_app_with "$TOKEN"; }
start_app_with() {
  APP_STATUS=""
  APP_LOG="$WORK_ROOT/app-$(now_us).log"
  (cd "$WORK" && exec "$PROG/zubrelt" "$@") >"$APP_LOG" 2>&1 &
  APP_PID=$!
}

app_running() { kill -0 "$APP_PID" 2>/dev/null; }
app_gone() { ! kill -0 "$APP_PID" 2>/dev/null; }

# wait_app_exit SECONDS: waits for the program to end by itself; APP_STATUS
# gets its exit code.
wait_app_exit() {
  wait_until "$1" app_gone || return 1
  local status=0
  wait "$APP_PID" || status=$?
  # shellcheck disable=SC2034 # read by the tests
  APP_STATUS=$status
  APP_PID=""
  return 0
}

# wait_window NAME_REGEX: the program's window, mapped; sets WIN_ID, WIN_X,
# WIN_Y and waits until it has the keyboard focus.
wait_window() {
  local ids
  ids=$(timeout 15 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null) ||
    fail "no window named /$1/ mapped within 15 s (log: $(tr '\n' ' ' <"$APP_LOG"))"
  WIN_ID=$(echo "$ids" | head -n 1)
  # shellcheck disable=SC2034 # getwindowgeometry --shell sets all of them
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdo getwindowgeometry --shell "$WIN_ID")"
  WIN_X=$X
  WIN_Y=$Y
  WIN_W_SEEN=$WIDTH
  WIN_H_SEEN=$HEIGHT
  wait_until 10 has_focus "$WIN_ID" || fail "the window did not take the keyboard focus"
}

has_focus() { [ "$(xdo getwindowfocus)" = "$1" ]; }

# The window the program centres itself, client area 787 x 511.
window_is_centred() {
  [ "$WIN_W_SEEN" -eq "$WIN_W" ] && [ "$WIN_H_SEEN" -eq "$WIN_H" ] &&
    [ "$WIN_X" -eq $(((SCREEN_W - WIN_W) / 2)) ] && [ "$WIN_Y" -eq $(((SCREEN_H - WIN_H) / 2)) ]
}

# ---------------------------------------------------------------------------
# Pointer and keys (client coordinates of the main window)

# (No --sync: it waits for ever when the pointer is already there. The server
# handles the test events in order, so the next press lands at the new place.)
pointer_to() { xdo mousemove $((WIN_X + $1)) $((WIN_Y + $2)); }

# click_control LEFT TOP WIDTH HEIGHT: a click in the middle of a control.
click_control() {
  pointer_to $(($1 + $3 / 2)) $(($2 + $4 / 2))
  sleep 0.05
  xdo click 1
}

# drag_image X1 Y1 X2 Y2 [hold]: a real drag with the left button on the sheet view,
# in the sheet view's coordinates, in a few steps. With "hold" the button stays down
# at X2 Y2 (the caller releases it with release_drag).
drag_image() {
  local x1=$1 y1=$2 x2=$3 y2=$4 steps=6 i
  pointer_to $((SHEET_VIEW_X + x1)) $((SHEET_VIEW_Y + y1))
  sleep 0.05
  xdo mousedown 1
  sleep 0.05
  for ((i = 1; i <= steps; i++)); do
    pointer_to $((SHEET_VIEW_X + x1 + (x2 - x1) * i / steps)) $((SHEET_VIEW_Y + y1 + (y2 - y1) * i / steps))
    sleep 0.03
  done
  if [ "${5:-}" != "hold" ]; then release_drag; fi
}

release_drag() {
  sleep 0.05
  xdo mouseup 1
}

key() { xdo key "$@"; }

# ---------------------------------------------------------------------------
# Message boxes

# wait_box TITLE: a box with this caption is mapped and has the focus.
wait_box() {
  local ids
  ids=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null) ||
    fail "no box \"$1\" within 10 s"
  BOX_ID=$(echo "$ids" | head -n 1)
  wait_until 5 has_focus "$BOX_ID" || fail "the box \"$1\" did not take the focus"
}

box_gone() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# ---------------------------------------------------------------------------
# The student list: a click opens its list window, typed digits pick the
# first entry that begins with them, Enter takes it.

visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }
more_windows_than() { [ "$(visible_windows)" -gt "$1" ]; }
windows_back_to() { [ "$(visible_windows)" -le "$1" ]; }

choose_student() {
  local before
  before=$(visible_windows)
  click_control 529 72 184 24
  wait_until 5 more_windows_than "$before" || fail "the student list did not open"
  xdo type --delay 40 "$1"
  key Return
  wait_until 5 windows_back_to "$before" || fail "the student list did not close"
}

# ---------------------------------------------------------------------------
# Files and screenshots

# file_state DIR...: one line per file (path and checksum), to compare
# before and after.
file_state() { find "$@" -type f -print0 | sort -z | xargs -0 -r sha256sum; }

# shot NAME: a screenshot of the window's area, as NAME.ppm (for the oracle)
# in the test's folder.
shot() {
  SHOT="$WORK_ROOT/$1.ppm"
  import -window root -crop "${WIN_W}x${WIN_H}+$WIN_X+$WIN_Y" +repage -depth 8 "$SHOT"
}

# window_png NAME [WIDTH HEIGHT]: the window's area (the main window's size
# unless given) as a small PNG (256 colours are plenty for the controls and
# the flat portraits, at a third of the size), in the test's folder and, with
# ZUBRELT_SCREENSHOTS_DIR set, there as NAME.png.
window_png() {
  local out="$WORK_ROOT/$1.png"
  import -window root -crop "${2:-$WIN_W}x${3:-$WIN_H}+$WIN_X+$WIN_Y" +repage -strip \
    -dither None -colors 256 -define png:compression-level=9 "PNG8:$out"
  if [ -n "${ZUBRELT_SCREENSHOTS_DIR:-}" ]; then
    mkdir -p "$ZUBRELT_SCREENSHOTS_DIR"
    cp "$out" "$ZUBRELT_SCREENSHOTS_DIR/$1.png"
    note "wrote $ZUBRELT_SCREENSHOTS_DIR/$1.png ($(stat -c %s "$out") bytes)"
  fi
}

same_bytes() { cmp -s "$1" "$2"; }

# names_in DIR: the names in the folder, sorted, each followed by a blank.
names_in() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' '; }

oracle() { "${ORACLE[@]}" "$@"; }

# expect_photo JPEG SOURCE: JPEG must be cjpeg's file for the crop that the
# settings file describes. Polls, since the program may still be rewriting
# the preview when the settings already show the new values.
photo_matches() { oracle photo --source "$2" --ini "$INI" --jpeg "$1" >/dev/null; }
expect_photo() {
  wait_until 10 photo_matches "$1" "$2" || true
  oracle photo --source "$2" --ini "$INI" --jpeg "$1"
}

# The selection in the settings file.
ini_rect() {
  echo "$(ini_get position mex1) $(ini_get position mey1) $(ini_get position mex2) $(ini_get position mey2)"
}
ini_rect_is() { [ "$(ini_rect)" = "$1" ]; }

# expect_sheet_shown NAME --size W H [--frame A B C D]: polls screenshots
# (NAME.ppm) until the sheet view shows the top-left W x H pixels of SHEET 1:1, with
# the frame from (A, B) to (C, D) inverted and the outline of the cut the
# settings hold drawn over it.
sheet_shown() {
  shot "$1"
  oracle sheet-shown --shot "$SHOT" --sheet "$SHEET" --origin "$SHEET_VIEW_X" "$SHEET_VIEW_Y" \
    --ini "$INI" "${@:2}" >/dev/null
}
expect_sheet_shown() {
  local name=$1
  shift
  wait_until 5 sheet_shown "$name" "$@" || true
  shot "$name"
  oracle sheet-shown --shot "$SHOT" --sheet "$SHEET" --origin "$SHEET_VIEW_X" "$SHEET_VIEW_Y" \
    --ini "$INI" "$@"
}
