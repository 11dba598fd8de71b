#!/usr/bin/env bash
# zubrelt-pass as a clerk runs it: --help, a command line it cannot use, and
# the errors that end it with status 2 before any photo is looked at (no
# settings file where it is asked for or where the program folder has it, no
# student list in it, a sheet that cannot be read or is no sheet at all, a
# module that is not there); and --form, which writes the class form.
# Usage: test_pass_command_line.sh ZUBRELT_PASS DEMO_SHEET_TOOL
set -u
PASS=$1
DEMO_SHEET=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# Runs the program with the given arguments; sets $status, $out and $err.
run() {
  "$@" >"$tmp/out" 2>"$tmp/err"
  status=$?
  out=$(cat "$tmp/out")
  err=$(cat "$tmp/err")
}

expect() {  # expect WHAT CONDITION...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what (status $status)" >&2
    echo "  stdout: $out" >&2
    echo "  stderr: $err" >&2
    failures=$((failures + 1))
  fi
}

contains() { [[ $1 == *"$2"* ]]; }
differ() { ! cmp -s "$1" "$2"; }

run "$PASS" --help
expect "--help ends well" test "$status" -eq 0
expect "--help prints the usage" contains "$out" "用法：zubrelt-pass [--dry-run] [--settings 文件] 纸..."
expect "--help names the exit statuses" contains "$out" "退出状态"
expect "--help says nothing on stderr" test -z "$err"

run "$PASS"
expect "no sheet is an error" test "$status" -eq 2
expect "no sheet: says so" contains "$err" "没有给出扫描的纸"
expect "no sheet: points to --help" contains "$err" "--help"

run "$PASS" --force a.bmp
expect "an unknown option is an error" test "$status" -eq 2
expect "an unknown option is named" contains "$err" "--force"

run "$PASS" --help
expect "--help names --jobs" contains "$out" "--jobs N"
for jobs in 0 x -1 1025; do
  run "$PASS" --jobs "$jobs" a.bmp
  expect "--jobs $jobs is an error" test "$status" -eq 2
  expect "--jobs $jobs: says what it takes" contains "$err" "--jobs 后面要有 1 到 1024 之间的整数。"
done

run "$PASS" --settings "$tmp/none/xjpara.ini" a.bmp
expect "a missing settings file is an error" test "$status" -eq 2
expect "a missing settings file is named" contains "$err" "$tmp/none/xjpara.ini"
expect "nothing on stdout without settings" test -z "$out"

# A copy of the program in a folder of its own looks for sysx/xjpara.ini
# there, as zubrelt does.
mkdir -p "$tmp/prog" "$tmp/photos"
cp "$PASS" "$tmp/prog/zubrelt-pass"
run "$tmp/prog/zubrelt-pass" a.bmp
expect "no settings in the program folder is an error" test "$status" -eq 2
expect "the program folder's settings file is named" contains "$err" "$tmp/prog/sysx/xjpara.ini"

mkdir -p "$tmp/prog/sysx"
printf '[student]\r\n1001 aa=\r\n[xppath]\r\npathx=%s/photos/\r\n' "$tmp" >"$tmp/prog/sysx/xjpara.ini"
run "$tmp/prog/zubrelt-pass" "$tmp/missing.bmp"
expect "with its settings found, a missing sheet is the error" test "$status" -eq 2
expect "the missing sheet is named" contains "$err" "$tmp/missing.bmp"

printf 'BM not a bitmap' >"$tmp/bad.bmp"
run "$tmp/prog/zubrelt-pass" --dry-run "$tmp/bad.bmp"
expect "a sheet that is no picture is an error" test "$status" -eq 2
expect "the bad sheet is named" contains "$err" "$tmp/bad.bmp"
expect "no photo is written" test -z "$(ls -A "$tmp/photos")"

# A folder, a PNG and a file without an extension: each says which files
# the pass takes, and each is named; none stops the others.
printf 'not a sheet' >"$tmp/scan.png"
printf 'not a sheet' >"$tmp/scan"
run "$tmp/prog/zubrelt-pass" "$tmp/photos" "$tmp/scan.png" "$tmp/scan"
expect "sheets of other kinds are an error" test "$status" -eq 2
expect "a folder says what the pass takes" \
  contains "$err" "zubrelt-pass：$tmp/photos：文件夹不是扫描的纸，只收 BMP 和 JPG 文件。"
expect "a PNG says what the pass takes" \
  contains "$err" "zubrelt-pass：$tmp/scan.png：PNG 文件不是扫描的纸，只收 BMP 和 JPG 文件。"
expect "a file without an extension says what the pass takes" \
  contains "$err" "zubrelt-pass：$tmp/scan：没有扩展名的文件不是扫描的纸，只收 BMP 和 JPG 文件。"
expect "the table says each failed" test "$(grep -c '出错：' <<<"$out")" -eq 3
expect "the summary counts them" \
  contains "$out" "3 张纸没有处理完：$tmp/photos、$tmp/scan.png、$tmp/scan。"

# A student list that is empty, or not there at all, is said before any
# sheet is read: the sheet here is missing, and is not named.
for list in '[student]\r\n' ''; do
  printf "${list}[xppath]\r\npathx=%s/photos/\r\n" "$tmp" >"$tmp/nolist.ini"
  run "$tmp/prog/zubrelt-pass" --settings "$tmp/nolist.ini" "$tmp/missing.bmp"
  expect "no student list ('$list') is an error" test "$status" -eq 2
  expect "no student list ('$list') says so" \
    contains "$err" "zubrelt-pass：设置文件 $tmp/nolist.ini 中没有学生名单。"
  expect "no student list ('$list'): no sheet is read" test -z "$out"
  expect "no student list ('$list'): the sheet is not named" \
    test "${err/missing.bmp/}" = "$err"
done

# A good sheet, but the copy's folder holds neither module.
"$DEMO_SHEET" "$tmp/sheet.bmp"
run "$tmp/prog/zubrelt-pass" "$tmp/sheet.bmp"
expect "a module that cannot be loaded is an error" test "$status" -eq 2
expect "the module is named" contains "$err" "$tmp/prog/zubrelt_photo_finder.so"
expect "no table without a photo looked at" test -z "$out"
expect "no photo is written without the modules" test -z "$(ls -A "$tmp/photos")"

# --form: the class form of the settings' list, and nothing else.
run "$PASS" --help
expect "--help names --form" contains "$out" "zubrelt-pass --form 表格.pdf [--settings 文件]"

run "$PASS" --form
expect "--form without a file is an error" test "$status" -eq 2
expect "--form without a file: says so" contains "$err" "--form 后面要有表格的文件名"

run "$PASS" --form "$tmp/form.pdf" "$tmp/sheet.bmp"
expect "--form with a sheet is an error" test "$status" -eq 2
expect "--form with a sheet: says so" contains "$err" "--form 只写相片表格"
expect "--form with a sheet writes no form" test ! -e "$tmp/form.pdf"

run "$tmp/prog/zubrelt-pass" --form "$tmp/form.pdf"
expect "--form without its module is an error" test "$status" -eq 2
expect "--form names the module" contains "$err" "$tmp/prog/zubrelt_form.so"
expect "--form without its module writes no form" test ! -e "$tmp/form.pdf"

# The build's own program, with its modules beside it. The day comes from
# SOURCE_DATE_EPOCH, so two runs give the same file.
printf '[student]\r\n1002 bb=\r\n1001 aa=\r\n[xppath]\r\npathx=%s/photos/\r\n' "$tmp" \
  >"$tmp/form.ini"
SOURCE_DATE_EPOCH=1800000000 run "$PASS" --settings "$tmp/form.ini" --form "$tmp/form.pdf"
expect "--form writes the form" test "$status" -eq 0
expect "--form says where, how many and how many pages" \
  contains "$out" "相片表格已写入 $tmp/form.pdf：2 名学生，1 页。"
expect "the form is a PDF" test "$(head -c 5 "$tmp/form.pdf")" = "%PDF-"
SOURCE_DATE_EPOCH=1800000000 run "$PASS" --settings="$tmp/form.ini" --form="$tmp/again.pdf"
expect "the same list and day give the same bytes" cmp -s "$tmp/form.pdf" "$tmp/again.pdf"
SOURCE_DATE_EPOCH=1800086400 run "$PASS" --settings "$tmp/form.ini" --form "$tmp/next.pdf"
expect "another day gives another form" test "$status" -eq 0
expect "another day's form differs" differ "$tmp/form.pdf" "$tmp/next.pdf"
text=$(pdftotext "$tmp/form.pdf" - 2>/dev/null)
expect "the form's text holds the numbers and the day" contains "$text" "1001"
expect "the form's text holds the second number" contains "$text" "1002"
expect "the form's text holds the day" contains "$text" "2027-01-15"
expect "no photo is written by --form" test -z "$(ls -A "$tmp/photos")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "zubrelt-pass command line: all checks passed"
