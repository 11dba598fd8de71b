#!/usr/bin/env bash
# The whole sheet at once, in the real program and without a window. An A4
# sheet at 300 dpi of twenty photos, each labelled under or above it with an
# eight-digit number in one of Debian's fonts (zubrelt_photo_sheets
# --labelled 3), and a class list in an order unlike the sheet's: Ctrl+Enter
# opens the board, Enter saves every pair, and each file must hold the photo
# its label names, told by its pixels (the oracle finds the file's middle on
# the sheet). Then zubrelt-pass on the same sheet into an empty folder: the
# same files, byte for byte. Last, the board on the demo sheet, kept as
# board.png (the README's picture, with ZUBRELT_SCREENSHOTS_DIR set).
source "$(dirname "$0")/lib.sh" "$@"
start_on_generated_sheet --labelled 3

# The list: every label's number with a name, last photo first.
mapfile -t students < <("$PYTHON" - "$TRUTH" <<'PY'
import json, sys
names = ["张伟", "王芳", "李娜", "刘洋", "陈静", "杨磊", "赵敏", "孙丽", "周强", "吴军"]
labels = json.load(open(sys.argv[1]))["labels"]
for k in reversed(range(len(labels))):
    if labels[k]:
        print("%s %s=" % (labels[k], names[k % len(names)]))
PY
)
labelled=${#students[@]}
note "$labelled labelled photos"
write_ini '[student]' "${students[@]}" \
  '[xppath]' 'pathx=../photos/' 'pathy=' 'namex=' 'isonefile=0' \
  '[position]' 'xhrightlenx=8' 'mex1=100' 'mey1=100' 'mex2=400' 'mey2=500' \
  '[rotat]' 'is3to4=0' 'iscut=0' \
  '[compres]' 'comprerate=20'
settings_before=$(file_state "$INI")

start_app
wait_window '^Zubrelt$'
key ctrl+Return
wait_window '^整张纸的相片$'
check "the board writes nothing while it is looked at" test -z "$(names_in "$PHOTOS")"
key Return
photos_written() { [ "$(find "$PHOTOS" -name '*.jpg' | wc -l)" -eq "$labelled" ]; }
check "Enter saves a photo for every labelled one" wait_until 20 photos_written
check "each file holds the photo its label names" \
  oracle paired-photos --truth "$TRUTH" --sheet "$SHEET" --folder "$PHOTOS"
key Escape
wait_window '^Zubrelt$'
key Escape
check "Esc ends the tool" wait_app_exit 10
check "with exit code 0 (got $APP_STATUS)" test "$APP_STATUS" = 0
check "the board wrote no setting" test "$(file_state "$INI")" = "$settings_before"

note "zubrelt-pass on the same sheet, into an empty folder"
mv "$PHOTOS" "$WORK_ROOT/board-photos"
mkdir "$PHOTOS"
status=0
(cd "$WORK" && "$PROG/zubrelt-pass" tempyy.bmp >"$WORK_ROOT/pass.txt" 2>&1) || status=$?
sed 's/^/    /' "$WORK_ROOT/pass.txt"
check "the pass ends with 0: every photo written (got $status)" test "$status" = 0
check "it writes the board's files, byte for byte" \
  diff -r "$WORK_ROOT/board-photos" "$PHOTOS"

note "the board on the demo sheet"
rm -f "$PHOTOS"/*
QT_QPA_PLATFORM=offscreen "$DEMO_SHEET" "$SHEET"
write_ini '[student]' '1001 张伟=' '1002 王芳=' '1003 李娜=' '1004 刘洋=' '1005 陈静=' '1006 杨磊=' \
  '[xppath]' 'pathx=../photos/' 'pathy=' 'namex=' 'isonefile=0' \
  '[position]' 'xhrightlenx=4' '[rotat]' 'is3to4=1' 'iscut=0'
start_app
wait_window '^Zubrelt$'
key ctrl+Return
wait_window '^整张纸的相片$'
# The board's first line shows the third photo's student taken away and
# typed again, the fifth left out.
key Right Right
xdo type --delay 40 1003
key Return Right Right Delete Left
sleep 0.5
window_png board "$WIN_W_SEEN" "$WIN_H_SEEN"
key Escape
wait_window '^Zubrelt$'
key Escape
check "Esc ends the tool" wait_app_exit 10
check "Esc on the board wrote no photo" test -z "$(names_in "$PHOTOS")"
