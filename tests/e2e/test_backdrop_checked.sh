#!/usr/bin/env bash
# The office's backdrop rule, in the real program and without a window. A
# sheet of two ID prints of the astronaut side by side, the first on red,
# the second on light blue, each labelled with its student's number
# (zubrelt_photo_sheets --backdrops), and the settings' [photo] section
# asking for backdrop=淡蓝: on the board the red print is flagged (its
# tile's text carries the flags' brown ink, the light-blue one's none);
# Enter asks about it, and "否" saves the light-blue print alone, the file
# showing its backdrop. Then zubrelt-pass on the same sheet into an empty
# folder writes the light-blue print, byte for byte the board's file, and
# leaves the red one with "背景不符".
source "$(dirname "$0")/lib.sh" "$@"
RED=(200 30 40)
LIGHT_BLUE=(170 205 235)
start_on_generated_sheet --backdrops "$(IFS=,; echo "${RED[*]}")" "$(IFS=,; echo "${LIGHT_BLUE[*]}")"
read -r on_red on_blue < <("$PYTHON" -c \
  'import json, sys; print(*json.load(open(sys.argv[1]))["labels"])' "$TRUTH")
note "$on_red on red, $on_blue on light blue"
write_ini '[student]' "$on_red 张伟=" "$on_blue 王芳=" \
  '[xppath]' 'pathx=../photos/' 'pathy=' 'namex=' 'isonefile=0' \
  '[position]' 'xhrightlenx=8' 'mex1=100' 'mey1=100' 'mex2=400' 'mey2=500' \
  '[rotat]' 'is3to4=1' 'iscut=0' \
  '[compres]' 'comprerate=20' \
  '[photo]' 'backdrop=淡蓝'

jpegs_are() { [ "$(find "$PHOTOS" -name '*.jpg' | wc -l)" -eq "$1" ]; }
# flag_ink HALF: how many pixels of the flags' brown ink that half of the
# board's picture shows (its photo is the other's but for the backdrop).
flag_ink() {
  convert "$WORK_ROOT/board.ppm" -gravity "$1" -crop 50%x100%+0+0 +repage \
    "$WORK_ROOT/board-$1.ppm"
  oracle ink-shown --shot "$WORK_ROOT/board-$1.ppm" --ink 138 82 0 --near 30 --at-least 0 |
    awk '{ print $1 }'
}

start_app
wait_window '^Zubrelt$'
key ctrl+Return
wait_window '^整张纸的相片$'
sleep 0.5
import -window root -crop "${WIN_W_SEEN}x${WIN_H_SEEN}+$WIN_X+$WIN_Y" +repage -depth 8 \
  "$WORK_ROOT/board.ppm"
red_ink=$(flag_ink West)
blue_ink=$(flag_ink East)
note "flag ink: $red_ink pixels by the red print, $blue_ink by the light-blue one"
check "the red print's tile carries a flag, the light-blue one's none" \
  test "$red_ink" -ge $((blue_ink + 30))
key Return
wait_box '确认'
check "Enter writes nothing before the clerk answers" jpegs_are 0
key n
check "the answer reaches the question" wait_until 5 box_gone '确认'
check "No saves the light-blue print alone" wait_until 20 test -f "$PHOTOS/$on_blue.jpg"
sleep 0.5
check "and not the red one" test ! -e "$PHOTOS/$on_red.jpg"
check "its file shows its light-blue backdrop" \
  oracle backdrop --jpeg "$PHOTOS/$on_blue.jpg" --rgb "${LIGHT_BLUE[@]}"
key Escape
wait_window '^Zubrelt$'
key Escape
check "Esc ends the tool" wait_app_exit 10
check "with exit code 0 (got $APP_STATUS)" test "$APP_STATUS" = 0

note "zubrelt-pass on the same sheet, into an empty folder"
mv "$PHOTOS" "$WORK_ROOT/board-photos"
mkdir "$PHOTOS"
status=0
(cd "$WORK" && "$PROG/zubrelt-pass" tempyy.bmp >"$WORK_ROOT/pass.txt" 2>&1) || status=$?
sed 's/^/    /' "$WORK_ROOT/pass.txt"
check "the pass ends with 1: a photo is left for the clerk (got $status)" test "$status" = 1
check "it writes the light-blue print, byte for byte the board's file" \
  cmp "$WORK_ROOT/board-photos/$on_blue.jpg" "$PHOTOS/$on_blue.jpg"
check "and not the red one" test ! -e "$PHOTOS/$on_red.jpg"
check "whose row says why" grep -q "$on_red.*背景不符" "$WORK_ROOT/pass.txt"
