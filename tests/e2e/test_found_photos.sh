#!/usr/bin/env bash
# Ctrl+N and Ctrl+Shift+N in the real program, on an A4 sheet at 300 dpi of
# six printed photos whose truth is known (zubrelt_photo_sheets --one 16: two
# portraits on white, one on light blue, three photographs, two of the prints
# turned by about 2.5 degrees). After each press the settings file must hold
# the largest centred rectangle inside the true photo next in reading order
# (for a print turned past the finder's error, the print's own rectangle and
# its angle), within 5 pixels (the finder's own error), held to 3:4 once the
# lock is on, with the quarter turns reset to 0, and the preview must be
# cjpeg's file for that cut. Then the demo sheet: Ctrl+N steps through its six portraits, the
# turned one and the one on white among them, row by row; the window with the
# fifth taken is kept as window-found.png (the README's picture, with
# ZUBRELT_SCREENSHOTS_DIR set, as for test_demo_screenshots.sh).
source "$(dirname "$0")/lib.sh" "$@"
start_on_generated_sheet --one 16
# The last sheet's cut is turned once, which the first press must undo.
write_ini '[student]' '1001 张伟=' '1002 王芳=' \
  '[xppath]' 'pathx=../photos/' 'pathy=' 'namex=' 'isonefile=0' \
  '[position]' 'xhrightlenx=4' 'mex1=100' 'mey1=100' 'mex2=400' 'mey2=500' \
  '[rotat]' 'is3to4=0' 'iscut=0' 'rotatenum=1' \
  '[compres]' 'comprerate=20'

start_app
wait_window '^Zubrelt$'

cut_is() { oracle found-cut --truth "$TRUTH" --ini "$INI" --photo "$1" >/dev/null; }

# press KEYS PHOTO WHAT: the keys, then the checks of the cut of PHOTO.
press() {
  key "$1"
  check "$1 $3: photo $2's largest inner rectangle is stored" wait_until 10 cut_is "$2"
  oracle found-cut --truth "$TRUTH" --ini "$INI" --photo "$2"
  check "... with no quarter turn" wait_until 5 ini_is rotat rotatenum 0
  check "... and the preview is cjpeg's file for it" expect_photo "$WORK/tempyy.jpg" "$SHEET"
}

press ctrl+n 1 "takes the first photo"
press ctrl+n 2 "the next, the print turned 2.5 degrees"
press ctrl+n 3 "the next row's first, on white with a white border"
press ctrl+shift+n 2 "goes back one"
press ctrl+shift+n 1 "and one more"
press ctrl+shift+n 6 "before the first comes the last"
press ctrl+n 1 "after the last comes the first"

note "the lock on (its button), then the next photo at 3:4"
click_control 216 470 141 34
check "the lock is stored as on" wait_until 5 ini_is rotat is3to4 1
press ctrl+n 2 "held to 3:4"
press ctrl+n 3 "held to 3:4"

key Escape
check "Esc ends the tool" wait_app_exit 10
check "with exit code 0 (got $APP_STATUS)" test "$APP_STATUS" = 0
check "the photo folder is untouched" test -z "$(names_in "$PHOTOS")"

note "the demo sheet: two rows of three portraits, the fifth turned, the sixth on white"
QT_QPA_PLATFORM=offscreen "$DEMO_SHEET" "$SHEET"
write_ini '[student]' '1001 张伟=' '1002 王芳=' '1003 李娜=' '1004 刘洋=' '1005 陈静=' '1006 杨磊=' \
  '[xppath]' 'pathx=../photos/' 'pathy=' 'namex=' 'isonefile=0' \
  '[position]' 'xhrightlenx=4' 'mex1=10' 'mey1=10' 'mex2=100' 'mey2=100' \
  '[rotat]' 'is3to4=0' 'iscut=0'
start_app
wait_window '^Zubrelt$'
rect_is_not() { [ "$(ini_rect)" != "$1" ]; }
rects=()
last="10 10 100 100"
for n in 1 2 3 4 5 6; do
  key ctrl+n
  check "Ctrl+N number $n takes a new cut" wait_until 10 rect_is_not "$last"
  # The preview is made before the rectangle is stored: once they agree, the
  # rectangle is all there.
  check "... and previews it" expect_photo "$WORK/tempyy.jpg" "$SHEET"
  last=$(ini_rect)
  rects+=("$last")
  if [ "$n" = 5 ]; then
    # Let the outlines and the notice settle before the picture.
    sleep 0.5
    window_png window-found
  fi
done
note "the cuts: ${rects[*]}"
# in_reading_order L1 T1 R1 B1 ... (six rectangles): left to right in each row
# of three, the second row below the first.
in_reading_order() {
  local -a r
  read -ra r <<<"$*"
  for i in 0 1 3 4; do [ "${r[4 * i]}" -lt "${r[4 * (i + 1)]}" ] || return 1; done
  for i in 0 1 2; do [ "${r[4 * i + 3]}" -lt "${r[4 * (i + 3) + 1]}" ] || return 1; done
}
check "six cuts in reading order, two rows of three" in_reading_order "${rects[*]}"
key ctrl+n
check "the seventh press is the first photo again" wait_until 10 ini_rect_is "${rects[0]}"
key Escape
check "Esc ends the tool" wait_app_exit 10
