#!/usr/bin/env bash
# An ID print whose hair comes within a few rows of its top edge
# (zubrelt_photo_sheets --head: scikit-image's astronaut on a light-blue
# backdrop), taken with Ctrl+N held to the office's 358 x 441 and saved with
# Ctrl+S. The print is 3:4, so the ratio trims about 30 of its rows: cut
# evenly, the top of her hair would go; placed by the head, the trim comes
# from under the chin and the saved photo keeps the backdrop above the hair.
# Told by the saved photo's pixels; then the same with a head rule the print
# meets, whose figures the readout shows.
source "$(dirname "$0")/lib.sh" "$@"
# Without scikit-image's photographs (scripts/install-deps installs them)
# there is no astronaut to print, and the sheet's maker says so.
start_on_generated_sheet --head
# settings [photo-key...]: the session's settings with the office's size and
# the head keys given.
settings() {
  write_ini '[student]' '1001 张伟=' '1002 王芳=' \
    '[xppath]' 'pathx=../photos/' 'pathy=' 'namex=' 'isonefile=0' \
    '[position]' 'xhrightlenx=4' 'mex1=10' 'mey1=10' 'mex2=100' 'mey2=100' \
    '[rotat]' 'is3to4=1' 'iscut=0' \
    '[compres]' 'comprerate=20' \
    '[photo]' 'width=358' 'height=441' "$@"
}
settings

# The saved photo's first rows across its middle are the backdrop, and her
# hair (dark) begins within its top tenth: the crown is kept, not cut off.
crown_kept() {
  djpeg -pnm "$1" | "$PYTHON" -c '
import json, sys
import numpy as np
data = sys.stdin.buffer.read()
parts = data.split(maxsplit=4)
width, height = int(parts[1]), int(parts[2])
pixels = np.frombuffer(parts[4][-width * height * 3:], np.uint8).reshape(height, width, 3)
backdrop = np.array(json.load(open(sys.argv[1]))["backdrop"], float)
middle = pixels[:, width // 3 : 2 * width // 3].astype(float)
off = np.abs(middle - backdrop).max(axis=2)
rows = (off > 60).mean(axis=1)
first = int(np.argmax(rows > 0.1)) if (rows > 0.1).any() else height
print(f"{width}x{height}: the hair begins at row {first}")
sys.exit(0 if (width, height) == (358, 441) and 3 <= first <= height // 10 else 1)
' "$TRUTH"
}

# take_and_check: Ctrl+N, Ctrl+S on a fresh start, the crown checked, Esc.
take_and_check() {
  rm -f "$PHOTOS/1001.jpg"
  start_app
  wait_window '^Zubrelt$'
  key ctrl+n
  choose_student 1001
  key ctrl+s
  check "Ctrl+N, Ctrl+S saves the print" wait_until 10 test -s "$PHOTOS/1001.jpg"
  check "... with the backdrop above her hair: the crown kept" crown_kept "$PHOTOS/1001.jpg"
  key Escape
  check "Esc ends the tool" wait_app_exit 10
}

take_and_check
note "a head rule the print can meet: the head 55 to 65 per cent of the height"
settings 'head=55-65'
take_and_check
