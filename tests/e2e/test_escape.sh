#!/usr/bin/env bash
# Esc closes the window and the program exits 0: right after start-up (the
# slider has the focus), and with the focus moved to the view-mode button by Tab, where
# Shift+Esc does nothing. Closing writes nothing beyond what was changed.
source "$(dirname "$0")/lib.sh" "$@"

start_xvfb
make_folders
SHEET="$WORK/tempyy.bmp"
oracle sheet "$SHEET" 420 520 5
cp "$SHEET" "$WORK_ROOT/sheet-before.bmp"
write_ini '[student]' '1001 张伟=' \
  '[xppath]' "pathx=$PHOTOS/" \
  '[position]' 'mex1=10' 'mey1=20' 'mex2=85' 'mey2=120' 'xhrightlenx=4' \
  '[rotat]' 'rotatenum=3' 'is3to4=1' 'iscut=1' \
  '[compres]' 'comprerate=7'
cp "$INI" "$WORK_ROOT/ini-before"

note "session 1: Esc as soon as the window is up"
start_app
wait_window '^Zubrelt$'
check "start-up previews the saved crop, turned 3 times, at quality 93" \
  expect_photo "$WORK/tempyy.jpg" "$SHEET"
key Escape
check "Esc ends the tool" wait_app_exit 10
check "with exit code 0 (got $APP_STATUS)" test "$APP_STATUS" = 0
check "no setting changed (comprerate is written back unchanged)" \
  oracle same-keys "$WORK_ROOT/ini-before" "$INI" student xppath position rotat compres
check "tempyy.bmp is unchanged and tempyy.jpg stays" \
  bash -c "cmp -s '$SHEET' '$WORK_ROOT/sheet-before.bmp' && test -s '$WORK/tempyy.jpg'"
check "the photo folder stays empty" test -z "$(names_in "$PHOTOS")"

note "session 2: Tab three times (slider, 退出, 相片旋转, 改变图片的显示方式), Space, Shift+Esc, Esc"
start_app
wait_window '^Zubrelt$'
windows=$(visible_windows)
key Tab Tab Tab
key space
check "Space pressed the focused view-mode button: iscut 0" wait_until 10 ini_is rotat iscut 0
key shift+Escape
sleep 0.5
check "Shift+Esc leaves the window open" app_running
check "... and opens no box" test "$(visible_windows)" -eq "$windows"
key Escape
check "Esc ends the tool with the view-mode button focused" wait_app_exit 10
check "with exit code 0 (got $APP_STATUS)" test "$APP_STATUS" = 0
check "the rest of the settings is as before" \
  oracle same-keys "$WORK_ROOT/ini-before" "$INI" student xppath position rotat:rotatenum rotat:is3to4 compres
