#!/usr/bin/env bash
# The whole sheet at once, in the real program and without a window. An A4
# sheet at 300 dpi of twenty photos, each labelled under or above it with an
# eight-digit number in one of Debian's fonts (zubrelt_photo_sheets
# --labelled 3), and a class list in an order unlike the sheet's: Ctrl+Enter
# opens the board, Enter saves every pair, and each file must hold the photo
# its label names, told by its pixels (the oracle finds the file's middle on
# the sheet). Then zubrelt-pass on the same sheet into an empty folder: the
# same files, byte for byte. Last, the board of the same sheet with one label
# written by hand, which no reader pairs: the whole sheet fits the screen,
# the board opens on that photo with the handwriting in view, and the last
# two digits of its number typed pair it. Kept as board.png (the README's picture, with
# ZUBRELT_SCREENSHOTS_DIR set).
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

note "the board of the same sheet, the fourteenth photo's label written by hand"
rm -f "$PHOTOS"/*
# The printed label under it covered with paper from the row gap above (the
# same columns, so the same light), and its number written there in
# ballpoint blue in a handwriting face, a little turned and blurred as a scan.
INK=(28 46 150)
read -r hand_x hand_y patch_y hand_number first_number < <("$PYTHON" - "$TRUTH" <<'PY'
import json, sys
truth = json.load(open(sys.argv[1]))
left, top, right, bottom = truth["photos"][13]["box"]
print(left - 168, bottom + 8, top - 183, truth["labels"][13], truth["labels"][0])
PY
)
convert "$SHEET" \( +clone -crop "640x140+$hand_x+$patch_y" \) -geometry "+$hand_x+$hand_y" -composite \
  \( -size 640x140 xc:none -font /usr/share/fonts/truetype/sjfonts/SteveHand.ttf -pointsize 92 \
  -fill "rgb(${INK[0]},${INK[1]},${INK[2]})" -annotate -2x-2+120+95 "$hand_number" -blur 0x0.7 \) \
  -geometry "+$hand_x+$hand_y" -composite -alpha off -type TrueColor BMP3:"$WORK_ROOT/hand.bmp"
mv "$WORK_ROOT/hand.bmp" "$SHEET"
start_app
wait_window '^Zubrelt$'
key ctrl+Return
wait_window '^整张纸的相片$'
board_shot() {
  import -window root -crop "${WIN_W_SEEN}x${WIN_H_SEEN}+$WIN_X+$WIN_Y" +repage -depth 8 \
    "$WORK_ROOT/$1.ppm"
}
check "the whole sheet's board fits the screen" \
  test "$WIN_W_SEEN" -le "$SCREEN_W" -a "$WIN_H_SEEN" -le "$SCREEN_H"
sleep 0.5
board_shot board-opened
check "the handwritten label's strip shows on its tile" \
  oracle ink-shown --shot "$WORK_ROOT/board-opened.ppm" --ink "${INK[@]}" --at-least 150
# The first photo's number typed again, the second photo left out, and F3
# back to the one that waits for the clerk: the board's picture.
key Home
xdo type --delay 40 "$first_number"
key Return Right Delete F3
sleep 0.5
window_png board "$WIN_W_SEEN" "$WIN_H_SEEN"
# Its last two digits are enough: no other student's number begins or
# ends with them (the sheets are drawn from a fixed seed).
hand_digits=${hand_number: -2}
others_fitting=$("$PYTHON" - "$TRUTH" "$hand_digits" <<'PY'
import json, sys
labels = json.load(open(sys.argv[1]))["labels"]
digits = sys.argv[2]
print(sum(1 for k, n in enumerate(labels) if k != 13 and n and (n.startswith(digits) or n.endswith(digits))))
PY
)
check "no other student's number fits \"$hand_digits\"" test "$others_fitting" = 0
note "the handwritten number's last two digits typed: every photo saved but the one left out"
xdo type --delay 40 "$hand_digits"
key Return Return
"$PYTHON" - "$TRUTH" "$WORK_ROOT/truth-typed.json" <<'PY'
import json, sys
truth = json.load(open(sys.argv[1]))
truth["labels"][1] = ""
json.dump(truth, open(sys.argv[2], "w"))
PY
saved_but_one() { [ "$(find "$PHOTOS" -name '*.jpg' | wc -l)" -eq $((labelled - 1)) ]; }
check "Enter saves every photo but the one left out" wait_until 20 saved_but_one
check "the handwritten one under the number typed, each file the photo its label names" \
  oracle paired-photos --truth "$WORK_ROOT/truth-typed.json" --sheet "$SHEET" --folder "$PHOTOS"
key Escape
wait_window '^Zubrelt$'
key Escape
check "Esc ends the tool" wait_app_exit 10
