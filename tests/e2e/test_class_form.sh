#!/usr/bin/env bash
# Ctrl+P in the real program: the save box offers the photo folder's
# "相片表格-<day>.pdf", the clerk types another path, the form is written
# there, and No to the question opens nothing. The file is byte for byte
# what `zubrelt-pass --form` writes from the same settings on the same day
# (SOURCE_DATE_EPOCH), and nothing else of the session's files changes.
source "$(dirname "$0")/lib.sh" "$@"
start_on_demo_sheet
write_ini '[student]' '1003 李娜=' '1001 张伟=' '1002 王芳=' \
  '[xppath]' "pathx=$PHOTOS/" 'pathy=' 'namex=' 'isonefile=0' '[position]' 'xhrightlenx=4'
export SOURCE_DATE_EPOCH=1800000000  # 2027-01-15

start_app
wait_window '^Zubrelt$'
# Start-up stores the slider's position; from then on only the clerk's
# cuts and steps change the file.
check "start-up has stored the slider" wait_until 5 ini_is compres comprerate 0
settings_before=$(sha256sum "$INI")
key ctrl+p
wait_box '相片表格存为'
note "the file name typed over the suggestion"
key ctrl+a
xdo type --delay 10 "$WORK/form.pdf"
key Return
# The file box fills its completion list from the disk on a thread of its
# own: a list that opens late takes a Return for itself, and the box stays.
box_shown() { ! box_gone "$1"; }
for _ in 1 2 3; do
  wait_until 2 box_shown '确认' && break
  box_gone '相片表格存为' && break
  key Return
done
wait_box '确认'
key n
check "the form is written where the clerk said" wait_until 10 test -s "$WORK/form.pdf"
check "the question closes" wait_until 5 box_gone '确认'
check "... and the tool runs on" app_running

"$PROG/zubrelt-pass" --settings "$INI" --form "$WORK/pass.pdf" >/dev/null 2>&1
check "the window's form is the pass's, byte for byte" cmp -s "$WORK/form.pdf" "$WORK/pass.pdf"
check "the photo folder stays empty" test -z "$(ls -A "$PHOTOS")"
check "the settings file is as it was" test "$(sha256sum "$INI")" = "$settings_before"
check "nothing but the form and the preview is new in the working folder" \
  test "$(cd "$WORK" && ls | sort | tr '\n' ' ')" = "form.pdf pass.pdf tempyy.bmp tempyy.jpg "

key Escape
check "Esc still ends the tool" wait_app_exit 10
