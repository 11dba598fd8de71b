#!/usr/bin/env bash
# The class form's board in the real program. The form of an eight-student
# class written by `zubrelt-pass --form`, rendered at 200 dpi by pdftoppm, a
# print of its own glued into six of the eight boxes (a little off and
# turned; the fourth box's student's print moved down over its box's code),
# boxes 4 and 7 left empty, the page turned by 180 degrees on the glass and
# left as tempyy.bmp: Ctrl+Enter opens the board with no label read, Enter
# saves each of the six under its own student, upright, told by its pixels
# against the print glued for that student, and the two empty boxes save
# nothing. Then the same at 150 dpi, grey, turned by 270 degrees. Last,
# zubrelt-pass on the page at 300 dpi in colour, as a JPG turned by 180
# degrees: it writes the same six, each under its own student, and nothing
# for the empty boxes. The first board is kept as board-form.png with
# ZUBRELT_SCREENSHOTS_DIR set.
source "$(dirname "$0")/lib.sh" "$@"
[ -n "$PHOTO_SHEETS" ] || fail "usage: $0 ZUBRELT DEMO_SHEET TOKEN PHOTO_SHEETS"
GLUE="$(dirname "$PHOTO_SHEETS")/zubrelt_glue_form_prints"
[ -x "$GLUE" ] || fail "no $GLUE: build the tests' programs"
command -v pdftoppm >/dev/null || fail "no pdftoppm: scripts/install-deps installs poppler-utils"
start_xvfb
make_folders
SHEET="$WORK/tempyy.bmp"

# The list in the records application's order, not the form's (which is the
# sorted list's).
names=(张伟 王芳 李娜 刘洋 陈静 杨磊 赵敏 孙丽)
students=()
for k in 3 1 8 2 4 7 5 6; do students+=("2024000$k ${names[k - 1]}="); done
write_ini '[student]' "${students[@]}" \
  '[xppath]' 'pathx=../photos/' 'pathy=' 'namex=' 'isonefile=0' \
  '[position]' 'xhrightlenx=8' 'mex1=100' 'mey1=100' 'mex2=400' 'mey2=500' \
  '[rotat]' 'is3to4=0' 'iscut=0' \
  '[compres]' 'comprerate=20'
settings_before=$(file_state "$INI")

export SOURCE_DATE_EPOCH=1800000000  # 2027-01-15
"$PROG/zubrelt-pass" --settings "$INI" --form "$WORK_ROOT/form.pdf" >"$WORK_ROOT/form.txt" 2>&1 ||
  fail "zubrelt-pass --form: $(cat "$WORK_ROOT/form.txt")"
glued=(1 2 3 5 6 8)

# glue_page DPI OUT OPTION...: the form rendered at DPI, the six prints
# glued (each also kept upright in prints/), written as OUT; sets `expect`,
# each glued student's number with the print that is theirs.
glue_page() {
  local dpi=$1 out=$2
  shift 2
  rm -rf "$WORK_ROOT/prints" "${PHOTOS:?}"/*
  mkdir "$WORK_ROOT/prints"
  pdftoppm -r "$dpi" -png -singlefile "$WORK_ROOT/form.pdf" "$WORK_ROOT/page"
  "$GLUE" "$WORK_ROOT/page.png" "$dpi" "$out" "$@" --prints "$WORK_ROOT/prints" \
    1 2:1,-1,3 3:-1.5,0.5,-2 5:0.5,0,2:over 6:0,1.2,-4 8:-0.8,-1.5,1 \
    >"$WORK_ROOT/glue.txt" 2>&1 || fail "gluing: $(cat "$WORK_ROOT/glue.txt")"
  expect=()
  local k
  for k in "${glued[@]}"; do expect+=("2024000$k=$WORK_ROOT/prints/print-$k.bmp"); done
}

# form_round DPI TURNS [--grey]: the form rendered at DPI, the prints glued
# (box k is the k-th student of the sorted list, 2024000k), the page turned
# by TURNS quarter turns as tempyy.bmp; Ctrl+Enter, Enter, and the photo
# folder checked against the prints.
form_round() {
  local dpi=$1 turns=$2 grey=${3:-}
  # shellcheck disable=SC2086 # --grey or nothing
  glue_page "$dpi" "$SHEET" --turns "$turns" $grey

  start_app
  wait_window '^Zubrelt$'
  key ctrl+Return
  wait_window '^整张纸的相片$'
  check "the board writes nothing while it is looked at" test -z "$(names_in "$PHOTOS")"
  if [ "$dpi" = 200 ]; then
    sleep 0.5
    window_png board-form "$WIN_W_SEEN" "$WIN_H_SEEN"
  fi
  key Return
  photos_written() { [ "$(find "$PHOTOS" -name '*.jpg' | wc -l)" -ge 6 ]; }
  check "Enter saves the six glued prints" wait_until 20 photos_written
  sleep 0.3
  # shellcheck disable=SC2086
  check "each under its own student, upright, and the empty boxes save nothing" \
    oracle form-photos $grey --folder "$PHOTOS" "${expect[@]}"
  key Escape
  wait_window '^Zubrelt$'
  key Escape
  check "Esc ends the tool" wait_app_exit 10
  check "with exit code 0 (got $APP_STATUS)" test "$APP_STATUS" = 0
  check "the board wrote no setting" test "$(file_state "$INI")" = "$settings_before"
}

note "200 dpi, colour, turned by 180 degrees"
form_round 200 2
note "150 dpi, grey, turned by 270 degrees"
form_round 150 3 --grey

note "zubrelt-pass on the page at 300 dpi in colour, a JPG turned by 180 degrees"
glue_page 300 "$WORK/scan.jpg" --turns 2 --quality 92
pass_status=0
(cd "$WORK" && "$PROG/zubrelt-pass" --settings "$INI" scan.jpg >"$WORK_ROOT/pass.txt" 2>&1) ||
  pass_status=$?
check "the pass writes every print it found (exit status $pass_status)" test "$pass_status" = 0
check "six photos, each under its own student, upright" \
  oracle form-photos --folder "$PHOTOS" "${expect[@]}"
check "its table pairs them by the form" grep -q "按表格" "$WORK_ROOT/pass.txt"
check "the pass wrote no setting" test "$(file_state "$INI")" = "$settings_before"
