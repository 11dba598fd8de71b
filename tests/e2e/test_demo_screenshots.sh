#!/usr/bin/env bash
# A session on the demo sheet, as the README shows it: in fit view a locked
# cut around the first portrait is saved for student 1001, then a portrait is
# cut from a JPG in conversion mode. The photos are checked like every other
# one. The folders in the settings are relative to the working directory, so
# the folder labels stay short. The two window screenshots land in the test's
# folder or, with ZUBRELT_SCREENSHOTS_DIR set, in that folder as
# window-student.png and window-conversion.png (the README's pictures):
#
#   ZUBRELT_SCREENSHOTS_DIR=docs bash tests/e2e/test_demo_screenshots.sh \
#     build/bin/zubrelt build/bin/zubrelt_demo_sheet
source "$(dirname "$0")/lib.sh" "$@"
start_on_demo_sheet
write_ini '[student]' '1001 张伟=' '1002 王芳=' '1003 李娜=' '1004 刘洋=' '1005 陈静=' '1006 杨磊=' \
  '[xppath]' 'pathx=../photos/' 'pathy=' 'namex=' 'isonefile=0' \
  '[position]' 'xhrightlenx=4' \
  '[rotat]' 'is3to4=1' 'iscut=0' \
  '[compres]' 'comprerate=15'

note "student mode on the demo sheet (1240 x 1754), fit view"
start_app
wait_window '^Zubrelt$'
drag_image 12 70 94 186
rect=$(oracle selection --pic 1240 1754 --view fit --lock 1 --down 12 70 --up 94 186)
check "the cut around the first portrait is stored as $rect" wait_until 10 ini_rect_is "$rect"
choose_student 1001
click_control 408 279 89 34
check "1001.jpg is written" wait_until 10 test -f "$PHOTOS/1001.jpg"
check "1001.jpg is cjpeg's file for the cut at quality 85" expect_photo "$PHOTOS/1001.jpg" "$SHEET"
# Let the saved photo and the label settle before the picture is taken.
sleep 0.5
window_png window-student
key Escape
check "Esc ends the tool" wait_app_exit 10

note "conversion mode on a JPG of two portraits"
SRC="$WORK_ROOT/pictures"
mkdir -p "$SRC"
QT_QPA_PLATFORM=offscreen "$DEMO_SHEET" "$SRC/class.jpg" 900 700 2 1
cp "$SRC/class.jpg" "$WORK_ROOT/class-original.jpg"
rm -f "$SHEET" "$WORK/tempyy.jpg"
write_ini '[xppath]' 'pathy=../pictures/' 'namex=class.jpg' 'isonefile=1' \
  '[rotat]' 'is3to4=1' 'iscut=0' \
  '[compres]' 'comprerate=15'
start_app
wait_window 'JPG'
drag_image 215 70 340 230
rect=$(oracle selection --pic 900 700 --view fit --lock 1 --down 215 70 --up 340 230)
check "the cut around the second portrait is stored as $rect" wait_until 10 ini_rect_is "$rect"
check "the preview is cjpeg's file for it" expect_photo "$WORK/tempyy.jpg" "$WORK_ROOT/class-original.jpg"
sleep 0.5
window_png window-conversion
click_control 410 279 87 33
check "确定 saves and closes" wait_app_exit 10
check "class.jpg now holds the preview's bytes" same_bytes "$SRC/class.jpg" "$WORK/tempyy.jpg"
