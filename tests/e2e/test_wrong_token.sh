#!/usr/bin/env bash
# A start without the launch token ends at once: no window is ever mapped on
# the display, and the settings file, the working directory and the photo
# folder are left exactly as they were. The X server's own record of the
# windows under its root is the witness; a right start at the end shows that
# the witness sees a window when there is one.
source "$(dirname "$0")/lib.sh" "$@"

start_xvfb
make_folders
oracle sheet "$WORK/tempyy.bmp" 300 400 9
write_ini '[student]' '1001 张伟=' '[xppath]' "pathx=$PHOTOS/" '[compres]' 'comprerate=30'
file_state "$PROG" "$WORK" "$PHOTOS" >"$WORK_ROOT/files-before"

# Every window created, mapped or changed under the root, from now on.
XEV_LOG="$WORK_ROOT/xev.log"
stdbuf -oL xev -root -event substructure -event property >"$XEV_LOG" 2>&1 &
EXTRA_PIDS+=($!)
xev_ready() {
  xprop -root -f _ZUBRELT_E2E_PROBE 8s -set _ZUBRELT_E2E_PROBE ready
  grep -q '_ZUBRELT_E2E_PROBE' "$XEV_LOG"
}
check "the window record is running" wait_until 10 xev_ready
maps() { grep -c '^MapNotify' "$XEV_LOG" || true; }
window_seen() { [ "$(maps)" -gt 0 ]; }

upper=$(echo "$TOKEN" | tr '[:lower:]' '[:upper:]')
first_upper="$(echo "${TOKEN:0:1}" | tr '[:lower:]' '[:upper:]')${TOKEN:1}"
cases=("none" "$upper" "$first_upper" "${TOKEN}x" "${TOKEN%?}" " $TOKEN" "x $TOKEN")
for case in "${cases[@]}"; do
  if [ "$case" = none ]; then
    label="no argument"
    start_app_with
  elif [ "$case" = "x $TOKEN" ]; then
    label="the token as the second argument"
    start_app_with x "$TOKEN"
  else
    label="argument '$case'"
    start_app_with "$case"
  fi
  check "$label: the program ends by itself" wait_app_exit 10
  note "exit code $APP_STATUS"
  file_state "$PROG" "$WORK" "$PHOTOS" >"$WORK_ROOT/files-after"
  check "$label: settings, working directory and photos unchanged" \
    cmp -s "$WORK_ROOT/files-before" "$WORK_ROOT/files-after"
  check "$label: no window was mapped" test "$(maps)" -eq 0
done

note "the right token, to show that a mapped window would have been seen"
start_app
wait_window '^Zubrelt$'
check "the record shows the window's MapNotify" wait_until 5 window_seen
key Escape
check "Esc ends it" wait_app_exit 10
check "that start did write: comprerate and tempyy.jpg" \
  bash -c "! cmp -s '$WORK_ROOT/files-before' <(find '$PROG' '$WORK' '$PHOTOS' -type f -print0 | sort -z | xargs -0 -r sha256sum)"
