#!/usr/bin/env bash
# A student number that would name a file outside the photo folder (a "../",
# a "..\" once the backslash is a separator, an absolute path) writes
# nothing anywhere: the save button and Ctrl+S each show the error box that
# names the number, the box closes with Enter, and every file under the
# test's root is as it was. A plain number afterwards still saves.
source "$(dirname "$0")/lib.sh" "$@"

start_xvfb
make_folders
SHEET="$WORK/tempyy.bmp"
oracle sheet "$SHEET" 300 400 5
OUTSIDE="$WORK_ROOT/outside"
mkdir -p "$OUTSIDE"

# error_box_answered: a box other than the window has the focus, with the
# error box's caption; Enter closes it and the window has the focus again.
focus_is_a_box() { [ "$(xdo getwindowfocus)" != "$WIN_ID" ]; }
error_box_answered() {
  wait_until 10 focus_is_a_box || return 1
  [ "$(xdo getwindowname "$(xdo getwindowfocus)")" = "Zubrelt" ] || return 1
  key Return
  wait_until 5 has_focus "$WIN_ID"
}

for number in '../e' '..\e' "$OUTSIDE/e"; do
  note "student number '$number'"
  write_ini '[student]' "$number 张伟=" '[xppath]' "pathx=$PHOTOS/" \
    '[position]' "xhrightlenx=${#number}" '[rotat]' 'iscut=1'
  start_app
  wait_window '^Zubrelt$'
  choose_student "${number:0:1}"
  file_state "$PROG" "$WORK" "$PHOTOS" "$OUTSIDE" | grep -v 'xjpara.ini' >"$OUTSIDE.before"
  click_control 408 279 89 34
  check "the save button shows the error box, and Enter closes it" error_box_answered
  key ctrl+s
  check "Ctrl+S shows the error box, and Enter closes it" error_box_answered
  key Escape
  check "the program ends with Esc" wait_app_exit 10
  # The settings file may have been written (the view, the slider); every
  # other file stands as it was.
  file_state "$PROG" "$WORK" "$PHOTOS" "$OUTSIDE" | grep -v 'xjpara.ini' >"$OUTSIDE.after"
  check "no file was written in the folders" cmp -s "$OUTSIDE.before" "$OUTSIDE.after"
  check "nothing in the photo folder" test -z "$(names_in "$PHOTOS")"
  check "nothing beside the working folder or in the absolute target" \
    test ! -e "$WORK_ROOT/e.jpg" -a ! -e "$OUTSIDE/e.jpg" -a ! -e "$PHOTOS/../e.jpg"
done

note "a plain number saves as always"
write_ini '[student]' '1001 张伟=' '[xppath]' "pathx=$PHOTOS/" '[position]' 'xhrightlenx=4'
start_app
wait_window '^Zubrelt$'
choose_student 1001
click_control 408 279 89 34
check "1001.jpg is written" wait_until 10 test -f "$PHOTOS/1001.jpg"
key Escape
check "the program ends with Esc" wait_app_exit 10
