#!/usr/bin/env bash
# A print laid turned by 2 degrees on the glass (zubrelt_photo_sheets
# --banded: a one-inch print of dark bands), taken with Ctrl+N and saved
# with Ctrl+S. The settings file must hold the print's own rectangle and its
# angle, the preview must be cjpeg's file for that turned cut, and the saved
# photo must lie level, told by its pixels: its bands within 0.2 degrees of
# level. The next start brings the same turned cut back; a drag then makes
# the cut upright again and writes the angle as 0.
source "$(dirname "$0")/lib.sh" "$@"
start_on_generated_sheet --banded 2
write_ini '[student]' '1001 张伟=' '1002 王芳=' \
  '[xppath]' 'pathx=../photos/' 'pathy=' 'namex=' 'isonefile=0' \
  '[position]' 'xhrightlenx=4' 'mex1=10' 'mey1=10' 'mex2=100' 'mey2=100' \
  '[rotat]' 'is3to4=0' 'iscut=0' \
  '[compres]' 'comprerate=20'

start_app
wait_window '^Zubrelt$'
cut_is() { oracle found-cut --truth "$TRUTH" --ini "$INI" --photo 1 --tolerance 4 >/dev/null; }
angle_is_not_0() { [ -n "$(ini_get position meangle)" ] && ! ini_is position meangle 0; }

key ctrl+n
check "Ctrl+N stores an angle beside the rectangle" wait_until 10 angle_is_not_0
check "... the print's own rectangle, turned as it lies" wait_until 5 cut_is
oracle found-cut --truth "$TRUTH" --ini "$INI" --photo 1 --tolerance 4
check "... and the preview is cjpeg's file for the turned cut" expect_photo "$WORK/tempyy.jpg" "$SHEET"

choose_student 1001
key ctrl+s
check "Ctrl+S saves the photo" wait_until 10 test -s "$PHOTOS/1001.jpg"
check "... the preview's bytes" same_bytes "$PHOTOS/1001.jpg" "$WORK/tempyy.jpg"
check "... lying level: its bands within 0.2 degrees" \
  oracle level --jpeg "$PHOTOS/1001.jpg" --within 0.2
saved_rect=$(ini_rect)
saved_angle=$(ini_get position meangle)
key Escape
check "Esc ends the tool" wait_app_exit 10

note "the next start: the same turned cut"
start_app
wait_window '^Zubrelt$'
check "the preview is cjpeg's file for the turned cut again" expect_photo "$WORK/tempyy.jpg" "$SHEET"
check "... the one saved" same_bytes "$WORK/tempyy.jpg" "$PHOTOS/1001.jpg"

note "a drag: the cut upright, the angle 0"
drag_image 20 20 120 150
rect_moved() { [ "$(ini_rect)" != "$saved_rect" ]; }
check "the drag stores its rectangle" wait_until 10 rect_moved
check "... and writes the angle as 0" wait_until 5 ini_is position meangle 0
check "... and the preview is cjpeg's file for the upright cut" expect_photo "$WORK/tempyy.jpg" "$SHEET"
key Escape
check "Esc ends the tool" wait_app_exit 10
note "the angle that was stored: $saved_angle"
