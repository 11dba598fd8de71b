#!/usr/bin/env bash
# zubrelt-pass with its modules over a folder of labelled sheets with a broken
# one in the middle, as a clerk runs it: the sheets either side are written,
# each photo under the number its label reads, the broken one is named and
# counted, and the pass ends with status 2. Run one sheet at a time and three
# at once, the table and every file written are the same, byte for byte;
# and so they are with no form module beside the pass, as no sheet here is
# a page of the class form.
# Usage: test_pass_sheets.sh ZUBRELT_PASS PHOTO_SHEETS_TOOL
set -u
PASS=$1
PHOTO_SHEETS=$2
PYTHON=/usr/bin/python3
[ -x "$PYTHON" ] || PYTHON=$(command -v python3)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what" >&2
    failures=$((failures + 1))
  fi
}
contains() { [[ $1 == *"$2"* ]]; }

mkdir -p "$tmp/scans" "$tmp/photos"
# Two sheets of a class of 40, each its own twenty numbers; the one between
# them is not a picture.
export QT_QPA_PLATFORM=offscreen
"$PHOTO_SHEETS" --labelled 0 "$tmp/scans/sheet1.bmp" 300 20250000 2>/dev/null
"$PHOTO_SHEETS" --labelled 1 "$tmp/scans/sheet3.bmp" 300 20260000 2>/dev/null
printf 'BM not a bitmap' >"$tmp/scans/sheet2.bmp"
mv "$tmp/scans/sheet1.json" "$tmp/scans/sheet3.json" "$tmp/"
{
  printf '[student]\r\n'
  "$PYTHON" -c '
import json, sys
for truth in sys.argv[1:]:
    for number in json.load(open(truth))["labels"]:
        if number:
            print(number + " aa=\r")' "$tmp/sheet1.json" "$tmp/sheet3.json"
  printf '[xppath]\r\npathx=%s/photos/\r\n[position]\r\nxhrightlenx=8\r\n' "$tmp"
} >"$tmp/xjpara.ini"

# pass JOBS: runs the pass over the folder; $status, $tmp/out.JOBS,
# $tmp/err.JOBS, and the photos moved to $tmp/photos.JOBS. JOBS "noform":
# one job.
pass() {
  "$PASS" --jobs "${1/noform/1}" --settings "$tmp/xjpara.ini" "$tmp"/scans/*.bmp >"$tmp/out.$1" 2>"$tmp/err.$1"
  status=$?
  mv "$tmp/photos" "$tmp/photos.$1"
  mkdir "$tmp/photos"
}

pass 1
check "one sheet at a time: status 2, a sheet failed (got $status)" test "$status" -eq 2
pass 3
check "three at once: status 2 (got $status)" test "$status" -eq 2
check "three at once print the same table, byte for byte" cmp -s "$tmp/out.1" "$tmp/out.3"
check "three at once write the same files, byte for byte" diff -r "$tmp/photos.1" "$tmp/photos.3"
check "and say the same on stderr" cmp -s "$tmp/err.1" "$tmp/err.3"

# None of these sheets is a page of the class form: without the form module
# beside it (so that no sheet can be taken for one) the pass says and writes
# the same, byte for byte.
mkdir "$tmp/noform"
cp "$PASS" "$(dirname "$PASS")/zubrelt_photo_finder.so" "$(dirname "$PASS")/zubrelt_label_reader.so" \
  "$tmp/noform/"
PASS="$tmp/noform/zubrelt-pass" pass noform
check "without the form module: status 2 (got $status)" test "$status" -eq 2
check "without the form module the same table, byte for byte" cmp -s "$tmp/out.1" "$tmp/out.noform"
check "and the same files" diff -r "$tmp/photos.1" "$tmp/photos.noform"
check "and the same on stderr" cmp -s "$tmp/err.1" "$tmp/err.noform"

out=$(cat "$tmp/out.1")
err=$(cat "$tmp/err.1")
check "the broken sheet is named on stderr" contains "$err" "zubrelt-pass：$tmp/scans/sheet2.bmp："
check "only the broken sheet is" test "$(grep -c . "$tmp/err.1")" -eq 1
check "its row in the table says it failed" grep -q "^$tmp/scans/sheet2.bmp  *出错：" "$tmp/out.1"
check "the summary counts it" contains "$out" "1 张纸没有处理完：$tmp/scans/sheet2.bmp。"

# Every photo written lies where its label says: the number it went under
# is the truth's label of the photo in its box, and nearly every labelled
# photo of both sheets is written.
check "each photo is written under its own label's number, both sheets nearly whole" \
  "$PYTHON" - "$tmp" <<'PY'
import json, os, re, sys
tmp = sys.argv[1]
written = {}
for line in open(os.path.join(tmp, "out.1"), encoding="utf-8"):
    fields = re.split(r"  +", line.rstrip("\n"))
    if len(fields) == 6 and fields[5].startswith("已写入 "):
        written.setdefault(os.path.basename(fields[0]), []).append(fields)
wrong = 0
labelled = 0
for sheet in ("sheet1", "sheet3"):
    truth = json.load(open(os.path.join(tmp, sheet + ".json")))
    labelled += sum(1 for n in truth["labels"] if n)
    for fields in written.get(sheet + ".bmp", []):
        left, top, width, height = map(int, re.match(r"(\d+),(\d+) (\d+)×(\d+)", fields[2]).groups())
        number = fields[4].split()[0]
        named = [n for p, n in zip(truth["photos"], truth["labels"])
                 if left <= (p["box"][0] + p["box"][2]) / 2 <= left + width
                 and top <= (p["box"][1] + p["box"][3]) / 2 <= top + height]
        if named != [number] or not fields[5].endswith("/" + number + ".jpg"):
            print(f"    {sheet} {fields[1]}: written as {number}, labelled {named}")
            wrong += 1
files = len(os.listdir(os.path.join(tmp, "photos.1")))
count = sum(len(rows) for rows in written.values())
print(f"    {count} of {labelled} labelled photos written, {wrong} under another number")
sys.exit(0 if wrong == 0 and files == count and count >= labelled - 4 else 1)
PY

if [ "$failures" -ne 0 ]; then
  echo "--- the table" >&2
  cat "$tmp/out.1" >&2
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "zubrelt-pass over a folder of sheets: all checks passed"
