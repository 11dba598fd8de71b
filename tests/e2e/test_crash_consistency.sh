#!/usr/bin/env bash
# The real program killed with SIGKILL at random moments of scripted sessions
# (quality steps, turns, view and lock switches, drags, saves over an existing
# photo), 500 times: after each kill the settings file parses and the records
# application's sections are byte for byte its own, every photo is the old
# file or a new one whole, and what a kill leaves behind is never named like
# a photo and is removed by the next start. The rounds and their moments come
# from a fixed seed.
source "$(dirname "$0")/lib.sh" "$@"

start_xvfb
make_folders
SHEET="$WORK/tempyy.bmp"
oracle sheet "$SHEET" 601 801 11
oracle sheet "$WORK_ROOT/old.ppm" 30 40 3
cjpeg -quality 60 "$WORK_ROOT/old.ppm" >"$PHOTOS/1001.jpg"
write_ini '[student]' '1001 张伟=' '1002 王芳=' \
  '[xppath]' "pathx=$PHOTOS/" 'pathy=' 'namex=' 'isonefile=0' \
  '[position]' 'xhrightlenx=4' \
  '[rotat]' 'is3to4=1' 'iscut=1' \
  '[compres]' 'comprerate=0'

check "500 kills leave whole files, the records application's keys and no strays" \
  "$PYTHON" "$E2E_DIR/crash_driver.py" "$PROG/zubrelt" "$TOKEN" "$PROG" "$WORK" "$PHOTOS" \
  500 480 20261216
