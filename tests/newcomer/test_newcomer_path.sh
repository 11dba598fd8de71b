#!/usr/bin/env bash
# What a newcomer meets first, from a fresh clone:
#   scripts  every script answers --help with its usage and exit status 0,
#            an unknown option with its usage and a non-zero status, and
#            neither installs, builds nor changes a file;
#   readme   the README's first screen holds the two commands and the table
#            of the scripts;
#   demo     the demo comes up and its screenshot is of the window alone
#            (needs Xvfb; BUILD_DIR is a build with the program in it).
# Usage: test_newcomer_path.sh SOURCE_DIR scripts|readme|demo [BUILD_DIR]
set -euo pipefail
source_dir=$(realpath "$1")
part=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A script is an executable file in scripts/ (lsan.supp is a data file).
scripts=()
for f in "$source_dir"/scripts/*; do
  if [ -f "$f" ] && [ -x "$f" ]; then scripts+=("$(basename "$f")"); fi
done
[ ${#scripts[@]} -ge 6 ] || fail "expected at least 6 scripts in scripts/, found ${scripts[*]}"

# Every file under the tree with its size, mode and modification time.
tree_state() { (cd "$1" && find . -printf '%p %s %m %T@\n' | LC_ALL=C sort); }

check_scripts() {
  # A copy of the clone, with the folders the scripts build into, and
  # commands that record being called: a --help that goes on to install,
  # configure, build or package is caught even where it would succeed.
  local clone="$scratch/clone" calls="$scratch/calls" fakes="$scratch/bin"
  mkdir -p "$clone" "$fakes" "$clone/build-package" "$clone/build" "$clone/build-fuzz"
  cp -a "$source_dir/scripts" "$source_dir/README.md" "$source_dir/CMakeLists.txt" "$clone/"
  echo kept >"$clone/build-package/zubrelt_1.0-1_amd64.deb"
  for tool in apt-get sudo dpkg-query cmake ctest cpack ninja clang clang++ lintian Xvfb \
    xdotool import git python3 clang-format; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$calls" >"$fakes/$tool"
    chmod +x "$fakes/$tool"
  done
  local before
  before=$(tree_state "$clone")
  for script in "${scripts[@]}"; do
    for option in --help --no-such-option; do
      : >"$calls"
      local out="$scratch/out" status=0
      (cd "$scratch" && PATH="$fakes:$PATH" "$clone/scripts/$script" "$option") >"$out" 2>&1 ||
        status=$?
      if [ "$option" = --help ]; then
        [ "$status" -eq 0 ] || fail "scripts/$script --help exits $status"
      else
        [ "$status" -ne 0 ] || fail "scripts/$script $option exits 0"
      fi
      grep -q "^usage: scripts/$script" "$out" ||
        fail "scripts/$script $option prints no usage line: $(head -c 300 "$out")"
      # What it installs, whether root is needed, and how long it takes.
      grep -qi 'install' "$out" || fail "scripts/$script $option says nothing of installing"
      grep -qi 'root' "$out" || fail "scripts/$script $option says nothing of root"
      grep -qiE '(about|up to) [0-9]+ (s|seconds?|minutes?)|a few (seconds|minutes)' "$out" ||
        fail "scripts/$script $option says not how long it takes"
      [ ! -s "$calls" ] || fail "scripts/$script $option went on to run: $(cat "$calls")"
    done
  done
  [ "$(tree_state "$clone")" = "$before" ] || fail "a script's --help changed a file"
}

check_readme() {
  # The first screen: what a terminal or the repository's front page shows
  # before any scrolling, taken as 50 lines.
  local screen
  screen=$(head -n 50 "$source_dir/README.md")
  for command in scripts/demo scripts/test; do
    grep -qE "^(    |\t)$command( |$)" <<<"$screen" ||
      fail "the README's first screen has no command line '$command'"
  done
  for script in "${scripts[@]}"; do
    grep -qE "^\| *\`scripts/$script" <<<"$screen" ||
      fail "the README's first screen has no table row for scripts/$script"
  done
}

check_demo() {
  local build=$1 demo="$scratch/demo"
  (unset DISPLAY && cd "$source_dir" &&
    ZUBRELT_BUILD="$build" ZUBRELT_DEMO_DIR="$demo" timeout 120 scripts/demo --no-wait) \
    >"$scratch/demo.log" 2>&1 || fail "scripts/demo --no-wait failed: $(tail -5 "$scratch/demo.log")"
  for shot in screenshot screenshot-found; do
    if [ ! -f "$demo/$shot.png" ]; then
      fail "the demo left no $shot.png"
      continue
    fi
    # The window is 787 x 511; the screen around it is 1280 x 1024.
    local size
    size=$(identify -format '%wx%h' "$demo/$shot.png")
    [ "$size" = 787x511 ] || fail "$shot.png is $size, not the window's 787x511"
  done
  # --dpi 300: the same sheet as an A4 page at 300 dpi, written in the BMP's
  # header as a scanner writes it, and the demo runs on it; a resolution no
  # scanner has fails plainly before anything is made.
  (unset DISPLAY && cd "$source_dir" &&
    ZUBRELT_BUILD="$build" ZUBRELT_DEMO_DIR="$scratch/dpi" timeout 120 scripts/demo --no-wait \
      --dpi 300) >"$scratch/dpi.log" 2>&1 ||
    fail "scripts/demo --dpi 300 failed: $(tail -5 "$scratch/dpi.log")"
  local sheet="$scratch/dpi/work/tempyy.bmp" header
  header=$(od -An -tu4 -j18 -N8 "$sheet" 2>/dev/null | tr -s ' ')
  [ "$header" = " 2480 3508" ] || fail "scripts/demo --dpi 300 drew a sheet of$header, not 2480 x 3508"
  header=$(od -An -tu4 -j38 -N8 "$sheet" 2>/dev/null | tr -s ' ')
  [ "$header" = " 11811 11811" ] || fail "the 300 dpi sheet's header holds$header pixels a metre"
  [ -f "$scratch/dpi/screenshot-found.png" ] || fail "the demo at 300 dpi left no screenshot"
  local status=0
  (unset DISPLAY && cd "$source_dir" &&
    ZUBRELT_BUILD="$build" ZUBRELT_DEMO_DIR="$scratch/dpi20" timeout 60 scripts/demo --no-wait \
      --dpi 20) >"$scratch/dpi20.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "scripts/demo --dpi 20 went on"
  grep -q -- '--dpi takes 50 to 1200' "$scratch/dpi20.log" ||
    fail "scripts/demo --dpi 20 does not say why: $(tail -3 "$scratch/dpi20.log")"
  [ ! -e "$scratch/dpi20/work/tempyy.bmp" ] || fail "scripts/demo --dpi 20 made a sheet all the same"
  # Comes up in the fitted view: the settings it starts from say so.
  iconv -f GBK -t UTF-8 "$demo/prog/sysx/xjpara.ini" | tr -d '\r' | grep -qx 'iscut=0' ||
    fail "the demo's settings do not start in the fitted view"
}

case "$part" in
  scripts) check_scripts ;;
  readme) check_readme ;;
  demo) check_demo "$(realpath "$3")" ;;
  *) echo "usage: $0 SOURCE_DIR scripts|readme|demo [BUILD_DIR]" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || exit 1
echo "newcomer path: $part as it should be"
