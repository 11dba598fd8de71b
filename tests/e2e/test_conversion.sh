#!/usr/bin/env bash
# Conversion mode on a JPG source: the layout without the student column,
# "取消" leaving without a file, then a session that lowers the quality with
# the keyboard, cuts with the lock on, turns twice and saves with "确定": the
# source is replaced by cjpeg's file for that crop of the decoded source, and
# the tool closes by itself.
source "$(dirname "$0")/lib.sh" "$@"

start_xvfb
make_folders
SRC="$WORK_ROOT/pictures"
mkdir -p "$SRC"
oracle sheet "$WORK_ROOT/source.ppm" 500 420 11
cjpeg -quality 90 "$WORK_ROOT/source.ppm" >"$SRC/photo.jpg"
ORIGINAL="$WORK_ROOT/photo-original.jpg"
cp "$SRC/photo.jpg" "$ORIGINAL"

write_ini '[student]' '1001 张伟=' \
  '[xppath]' "pathx=$PHOTOS/" "pathy=$SRC/" 'namex=photo.jpg' 'isonefile=1' \
  '[rotat]' 'is3to4=1' 'iscut=1' \
  '[compres]' 'comprerate=-25'
cp "$INI" "$WORK_ROOT/ini-before"

note "session 1: look at the layout, then leave with 取消"
start_app
wait_window 'JPG'
check "the window comes up centred, client area 787 x 511" window_is_centred
check "the saved -25 puts the slider at 25 and is written back as 25" ini_is compres comprerate 25
check "start-up previews the default crop of the decoded JPG at quality 75" \
  expect_photo "$WORK/tempyy.jpg" "$ORIGINAL"
shot conversion-layout
check "the student list and photo box are hidden, the slider has moved left" \
  oracle uniform --shot "$SHOT" --rect 600 50 780 296 --ref 780 300
check "the slider stands at left 548" \
  oracle uniform --shot "$SHOT" --rect 548 17 581 194 --ref 780 300 --expect-marks
# At x 493 only the moved button (410..497) is hit, not its designed place (404..489).
pointer_to 493 489
sleep 0.05
xdo click 1
check "取消 (the quit button, moved to left 410, 87 wide) ends the tool" wait_app_exit 10
check "with exit code 0 (got $APP_STATUS)" test "$APP_STATUS" = 0
check "the source is unchanged" same_bytes "$SRC/photo.jpg" "$ORIGINAL"

note "session 2: Up on the slider, a locked cut from (300,40) to (120,250), two turns, 确定"
start_app
wait_window 'JPG'
key Up
check "the slider stands at 24" wait_until 10 ini_is compres comprerate 24
drag_image 300 40 120 250
rect=$(oracle selection --pic 500 420 --view actual --lock 1 --down 300 40 --up 120 250)
check "the release stores the locked selection $rect" wait_until 10 ini_rect_is "$rect"
click_control 410 223 87 33
check "rotatenum 1" wait_until 10 ini_is rotat rotatenum 1
click_control 410 223 87 33
check "rotatenum 2" wait_until 10 ini_is rotat rotatenum 2
check "the preview is the crop turned twice, at quality 76" expect_photo "$WORK/tempyy.jpg" "$ORIGINAL"
shot conversion-before-save
pointer_to 493 295
sleep 0.05
xdo click 1
check "确定 saves and the tool closes by itself" wait_app_exit 10
check "with exit code 0 (got $APP_STATUS)" test "$APP_STATUS" = 0
check "the source photo.jpg now holds the preview's bytes" same_bytes "$SRC/photo.jpg" "$WORK/tempyy.jpg"
check "photo.jpg is cjpeg's file for the crop of the decoded source" \
  expect_photo "$SRC/photo.jpg" "$ORIGINAL"
check "nothing else is written beside the source" test "$(names_in "$SRC")" = "photo.jpg "
check "the working directory holds only the preview" test "$(names_in "$WORK")" = "tempyy.jpg "
check "the photo folder stays empty" test -z "$(names_in "$PHOTOS")"
check "the records application's keys are untouched" \
  oracle same-keys "$WORK_ROOT/ini-before" "$INI" student xppath
