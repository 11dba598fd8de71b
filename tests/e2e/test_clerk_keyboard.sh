#!/usr/bin/env bash
# The clerk's fast path with the keyboard alone, on the demo sheet with the
# photo office's rules (260 x 320 pixels, 5 to 9 KB, 300 dpi): the first
# student is chosen by Tab and their number, then for each of three portraits
# the cut is moved there with Ctrl+Shift+Right and Ctrl+Right, Ctrl+F finds
# the quality for the size range and Ctrl+S saves and moves the list on. Every
# photo is checked against libjpeg's own encoder on the crop the settings
# describe, scaled by exact area averaging, and for its pixel size, its JFIF
# density and its file size. The window with the outline, the list open on
# its marks and the readout is kept as window-clerk.png (the README's picture, with
# ZUBRELT_SCREENSHOTS_DIR set, as for test_demo_screenshots.sh).
source "$(dirname "$0")/lib.sh" "$@"
start_on_demo_sheet
# The first portrait is already cut, as the last sheet left it; the photo
# folder is relative, so the folder label stays short in the picture.
write_ini '[student]' '1003 李娜=' '1001 张伟=' '1002 王芳=' \
  '[xppath]' 'pathx=../photos/' 'pathy=' 'namex=' 'isonefile=0' \
  '[position]' 'xhrightlenx=4' 'mex1=40' 'mey1=270' 'mex2=358' 'mey2=662' \
  '[rotat]' 'is3to4=1' 'iscut=0' 'rotatenum=0' \
  '[compres]' 'comprerate=0' \
  '[photo]' 'width=260' 'height=320' 'minkb=5' 'maxkb=9' 'dpi=300'

start_app
wait_window '^Zubrelt$'

note "choose 1001 from the keyboard: six Tabs from the slider to the list, then the number"
for _ in 1 2 3 4 5 6; do key Tab; done
xdo type --delay 40 1001

# save_student NUMBER: Ctrl+F, Ctrl+S, and the checks of NUMBER.jpg.
save_student() {
  local photo="$PHOTOS/$1.jpg"
  key ctrl+f
  key ctrl+s
  check "Ctrl+S writes $1.jpg" wait_until 10 test -f "$photo"
  check "$1.jpg holds the preview's bytes" same_bytes "$photo" "$WORK/tempyy.jpg"
  check "Ctrl+F left the highest quality whose file fits 5-9 KB" \
    oracle fitted-quality --source "$SHEET" --ini "$INI"
  check "$1.jpg is cjpeg's file for the crop, scaled to 260 x 320, with 300 dpi" \
    expect_photo "$photo" "$SHEET"
  check "$1.jpg is 260 x 320, 300 dpi, inside 5-9 KB" oracle photo-rules --ini "$INI" --jpeg "$photo"
}

# move_right STEPS: the cut moved right by STEPS sheet pixels, ten at a time
# with Shift, the rest one by one.
move_right() {
  local keys=() i
  for ((i = 0; i < $1 / 10; i++)); do keys+=(ctrl+shift+Right); done
  for ((i = 0; i < $1 % 10; i++)); do keys+=(ctrl+Right); done
  xdo key --delay 20 "${keys[@]}"
}

save_student 1001

note "the next portrait lies 416 pixels to the right: 41 steps of 10, 6 of 1"
move_right 416
check "the cut is stored at 456,270 - 774,662" wait_until 20 ini_rect_is "456 270 774 662"
check "... with no quarter turn" ini_is rotat rotatenum 0
save_student 1002

move_right 416
check "the cut is stored at 872,270 - 1190,662" wait_until 20 ini_rect_is "872 270 1190 662"
save_student 1003

check "the three photos differ" \
  bash -c "! cmp -s '$PHOTOS/1001.jpg' '$PHOTOS/1002.jpg' && ! cmp -s '$PHOTOS/1002.jpg' '$PHOTOS/1003.jpg'"
check "the photo folder holds exactly 1001.jpg, 1002.jpg, 1003.jpg" \
  test "$(names_in "$PHOTOS")" = "1001.jpg 1002.jpg 1003.jpg "
note "F4 opens the list, which has the focus still, to show every mark in the picture"
windows=$(visible_windows)
key F4
check "the list opens" wait_until 5 more_windows_than "$windows"
# Let the last preview, the marks and the notice settle before the picture.
sleep 0.5
window_png window-clerk
key Escape
check "Esc closes the list alone" wait_until 5 windows_back_to "$windows"
check "... and the tool runs on" app_running

key Escape
check "Esc ends the tool" wait_app_exit 10
check "with exit code 0 (got $APP_STATUS)" test "$APP_STATUS" = 0
check "the [photo] section is as the office wrote it" \
  bash -c "[ \"$(ini_get photo width) $(ini_get photo height) $(ini_get photo minkb) $(ini_get photo maxkb) $(ini_get photo dpi)\" = '260 320 5 9 300' ]"
