#!/usr/bin/env bash
# A clerk's session in student mode on a generated sheet: two photos cut with
# the ratio lock on and off (one in actual-size view, one in fit view), one
# turned, the quality lowered with the keyboard, both saved through the
# student list, an existing photo replaced after Y and Enter and kept after N
# and Esc, a save without a chosen student refused, then Esc closes the tool. Every file is checked against libjpeg's
# own encoder on the crop that the settings file describes.
source "$(dirname "$0")/lib.sh" "$@"

start_xvfb
make_folders
SHEET="$WORK/tempyy.bmp"
oracle sheet "$SHEET" 601 801 7
cp "$SHEET" "$WORK_ROOT/sheet-before.bmp"

# Existing photos of 1002 and 1003, as an earlier session left them.
oracle sheet "$WORK_ROOT/old.ppm" 30 40 3
cjpeg -quality 60 "$WORK_ROOT/old.ppm" >"$PHOTOS/1002.jpg"
oracle sheet "$WORK_ROOT/old.ppm" 40 30 4
cjpeg -quality 60 "$WORK_ROOT/old.ppm" >"$PHOTOS/1003.jpg"
cp "$PHOTOS/1003.jpg" "$WORK_ROOT/1003-before.jpg"

# The records application's list is not sorted; the tool's list is.
write_ini '[student]' '1003 李娜=' '1001 张伟=' '1002 王芳=' \
  '[xppath]' "pathx=$PHOTOS/" 'pathy=' 'namex=' 'isonefile=0' \
  '[position]' 'xhrightlenx=4' \
  '[rotat]' 'is3to4=1' 'iscut=1' \
  '[compres]' 'comprerate=0'
cp "$INI" "$WORK_ROOT/ini-before"

start_app
wait_window '^Zubrelt$'
check "the window comes up centred, client area 787 x 511 (at $WIN_X,$WIN_Y)" window_is_centred
check "start-up previews the default 144 x 192 crop at quality 100" \
  expect_photo "$WORK/tempyy.jpg" "$SHEET"

note "keys on the slider, which has the focus: Page Down, Down, Down"
key Page_Down
key Down
key Down
check "the slider stands at 12: comprerate 12" wait_until 10 ini_is compres comprerate 12
check "the preview is remade at quality 88" expect_photo "$WORK/tempyy.jpg" "$SHEET"

# The right column shows the list and the photo box (checked again, hidden, in
# conversion mode).
shot student-start
check "the list, the photo box and the slider show in the right column" \
  oracle uniform --shot "$SHOT" --rect 600 50 780 296 --ref 780 300 --expect-marks

note "drag 1: actual-size view, lock on, from (20,30) to (170,200) on the sheet view"
drag_image 20 30 170 200 hold
check "while the button is down the frame is drawn into the shown sheet (not-XOR blue)" \
  expect_sheet_shown drag1-held --size 340 430 --frame 20 30 170 200
release_drag
rect1=$(oracle selection --pic 601 801 --view actual --lock 1 --down 20 30 --up 170 200)
check "the release stores the locked selection $rect1" wait_until 10 ini_rect_is "$rect1"
check "after the release the frame is gone from the shown sheet" \
  expect_sheet_shown drag1-released --size 340 430
check "the preview is the new crop at quality 88" expect_photo "$WORK/tempyy.jpg" "$SHEET"

note "turn the crop once"
click_control 410 223 87 33
check "rotatenum 1" wait_until 10 ini_is rotat rotatenum 1
check "the preview is the turned crop" expect_photo "$WORK/tempyy.jpg" "$SHEET"

note "save with no student chosen"
click_control 408 279 89 34
wait_box '信息'
key Return
check "the information box closes with Enter" wait_until 5 box_gone '信息'
check "nothing is written" test "$(names_in "$PHOTOS")" = "1002.jpg 1003.jpg "

note "choose 1001 in the list and save"
choose_student 1001
click_control 408 279 89 34
check "1001.jpg is written without a question" wait_until 10 test -f "$PHOTOS/1001.jpg"
check "1001.jpg holds the preview's bytes" same_bytes "$PHOTOS/1001.jpg" "$WORK/tempyy.jpg"
check "1001.jpg is cjpeg's file for the turned crop" expect_photo "$PHOTOS/1001.jpg" "$SHEET"
cp "$PHOTOS/1001.jpg" "$WORK_ROOT/1001-first.jpg"

note "lock off, fit view"
click_control 216 470 141 34
check "is3to4 0" wait_until 10 ini_is rotat is3to4 0
click_control 9 470 144 34
check "iscut 0" wait_until 10 ini_is rotat iscut 0

note "drag 2: fit view, lock off, from (330,420) up to (200,250)"
drag_image 330 420 200 250
rect2=$(oracle selection --pic 601 801 --view fit --lock 0 --down 330 420 --up 200 250)
check "the release stores the ordered, mapped selection $rect2" wait_until 10 ini_rect_is "$rect2"
check "a new selection resets rotatenum to 0" ini_is rotat rotatenum 0
check "the preview is the second crop" expect_photo "$WORK/tempyy.jpg" "$SHEET"

note "choose 1002, which has a photo, save and answer Y"
choose_student 1002
click_control 408 279 89 34
wait_box '确认'
shot confirm-1002
key y
check "Y closes the box" wait_until 5 box_gone '确认'
check "1002.jpg now holds the preview's bytes" wait_until 10 same_bytes "$PHOTOS/1002.jpg" "$WORK/tempyy.jpg"
check "1002.jpg is cjpeg's file for the second crop" expect_photo "$PHOTOS/1002.jpg" "$SHEET"

note "choose 1003, which has a photo, save and answer N, then save again and answer Esc"
choose_student 1003
click_control 408 279 89 34
wait_box '确认'
key n
check "N closes the box" wait_until 5 box_gone '确认'
click_control 408 279 89 34
wait_box '确认'
key Escape
check "Esc closes the box" wait_until 5 box_gone '确认'
check "the tool is still running after Esc in the box" app_running
check "1003.jpg is unchanged after N and Esc" same_bytes "$PHOTOS/1003.jpg" "$WORK_ROOT/1003-before.jpg"

note "choose 1001 again, save and answer Enter"
choose_student 1001
click_control 408 279 89 34
wait_box '确认'
key Return
check "Enter closes the box" wait_until 5 box_gone '确认'
check "1001.jpg is replaced by the second crop" wait_until 10 same_bytes "$PHOTOS/1001.jpg" "$WORK/tempyy.jpg"
check "... and differs from the first photo" bash -c "! cmp -s '$PHOTOS/1001.jpg' '$WORK_ROOT/1001-first.jpg'"
shot student-end

note "Esc closes the window"
check "the main window has the keyboard focus again" wait_until 5 has_focus "$WIN_ID"
key Escape
check "the tool ends by itself" wait_app_exit 10
check "with exit code 0 (got $APP_STATUS)" test "$APP_STATUS" = 0

check "the settings keep the second selection $rect2" ini_rect_is "$rect2"
check "... rotatenum 0, is3to4 0, iscut 0, comprerate 12" \
  bash -c "[ \"$(ini_get rotat rotatenum) $(ini_get rotat is3to4) $(ini_get rotat iscut) $(ini_get compres comprerate)\" = '0 0 0 12' ]"
check "the records application's keys are untouched" \
  oracle same-keys "$WORK_ROOT/ini-before" "$INI" student xppath position:xhrightlenx
check "tempyy.bmp is unchanged and tempyy.jpg stays" \
  bash -c "cmp -s '$SHEET' '$WORK_ROOT/sheet-before.bmp' && test -s '$WORK/tempyy.jpg'"
check "the photo folder holds exactly 1001.jpg, 1002.jpg, 1003.jpg" \
  test "$(names_in "$PHOTOS")" = "1001.jpg 1002.jpg 1003.jpg "
