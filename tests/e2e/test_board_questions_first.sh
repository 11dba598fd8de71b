#!/usr/bin/env bash
# A board save whose replace question the clerk reads for five seconds
# before answering, in the real program: nothing may cover the box
# meanwhile, and the answer must reach it. The labelled A4 sheet of twenty
# photos (zubrelt_photo_sheets --labelled 3), two of its students with a
# photo file already: Enter on the board asks about those two; "否" after
# five seconds saves every other photo and leaves the two files as they
# were; a second Enter asks again, and "是" after five seconds replaces
# them, each file then holding the photo its label names.
source "$(dirname "$0")/lib.sh" "$@"
start_on_generated_sheet --labelled 3

mapfile -t labels < <("$PYTHON" - "$TRUTH" <<'PY'
import json, sys
for label in json.load(open(sys.argv[1]))["labels"]:
    if label:
        print(label)
PY
)
labelled=${#labels[@]}
students=()
for number in "${labels[@]}"; do students+=("$number 学生="); done
note "$labelled labelled photos"
write_ini '[student]' "${students[@]}" \
  '[xppath]' 'pathx=../photos/' 'pathy=' 'namex=' 'isonefile=0' \
  '[position]' 'xhrightlenx=8' 'mex1=100' 'mex2=400' 'mey1=100' 'mey2=500' \
  '[rotat]' 'is3to4=0' 'iscut=0' \
  '[compres]' 'comprerate=20'
# Two students photographed before.
had=("${labels[1]}" "${labels[4]}")
for number in "${had[@]}"; do echo "an earlier photo of $number" >"$PHOTOS/$number.jpg"; done
earlier=$(file_state "$PHOTOS")

zubrelt_windows() { xdotool search --onlyvisible --name '^Zubrelt$' 2>/dev/null | wc -l; }
jpegs() { find "$PHOTOS" -name '*.jpg' | wc -l; }
jpegs_are() { [ "$(jpegs)" -eq "$1" ]; }
new_photos() {
  local n=0 file
  for file in "$PHOTOS"/*.jpg; do
    [ "$(head -c 2 "$file" | od -An -tx1 | tr -d ' ')" = ffd8 ] && n=$((n + 1))
  done
  [ "$n" -eq "$1" ]
}

# read_then_answer KEY: the replace question, read for five seconds with
# nothing over it and nothing written, then answered with KEY.
read_then_answer() {
  wait_box '确认'
  local box=$BOX_ID
  sleep 5
  check "after five seconds the question still has the keyboard" has_focus "$box"
  check "and no progress window has opened over it" test "$(zubrelt_windows)" -eq 1
  check "nothing is written while it is asked" test "$(file_state "$PHOTOS")" = "$earlier"
  key "$1"
  check "the answer reaches the question" wait_until 5 box_gone '确认'
}

start_app
wait_window '^Zubrelt$'
key ctrl+Return
wait_window '^整张纸的相片$'
board=$WIN_ID
key Return
read_then_answer n
check "No saves every other photo" wait_until 30 new_photos $((labelled - 2))
check "and only them" jpegs_are "$labelled"
for number in "${had[@]}"; do
  check "$number's earlier photo is left as it was" \
    grep -q "an earlier photo of $number" "$PHOTOS/$number.jpg"
done
check "the board has the keyboard again" wait_until 10 has_focus "$board"
earlier=$(file_state "$PHOTOS")
# The board takes keys once its writing is over.
sleep 0.5
key Return
read_then_answer y
check "Yes replaces the two" wait_until 30 new_photos "$labelled"
check "each file holds the photo its label names" \
  oracle paired-photos --truth "$TRUTH" --sheet "$SHEET" --folder "$PHOTOS"
check "the board has the keyboard again" wait_until 10 has_focus "$board"
key Escape
wait_window '^Zubrelt$'
key Escape
check "Esc ends the tool" wait_app_exit 10
check "with exit code 0 (got $APP_STATUS)" test "$APP_STATUS" = 0
