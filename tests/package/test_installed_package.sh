#!/usr/bin/env bash
# The Debian package as an office installs it, without touching this machine:
# unpacked into a scratch root, its settings folder given to a group the way
# its postinst does, then one clerk's session against the installed program,
# started as the records application would through usr/bin/zubrelt, by a user
# who is only a member of that group. Root passes every permission check, so
# when the test runs as root the program runs as nobody.
#
#   test_installed_package.sh PACKAGE.deb DEMO_SHEET TOKEN VERSION
#
# lib.sh takes the package as its program argument; the program under test is
# the one unpacked from it.
source "$(dirname "$0")/../e2e/lib.sh" "$@"
DEB=$ZUBRELT
VERSION=${4:?usage: $0 PACKAGE.deb DEMO_SHEET TOKEN VERSION}
unset ZUBRELT
shopt -s extglob

ROOT="$WORK_ROOT/root"
PROGRAM_DIR="$ROOT/usr/lib/zubrelt"
SETTINGS_DIR="$ROOT/var/lib/zubrelt/sysx"
# The group the postinst names; any number serves, the kernel does not look
# it up.
GROUP_ID=64999
# The clerk: nobody, a member of that group and of no other.
if [ "$(id -u)" -eq 0 ]; then
  CLERK_UID=65534
  CLERK=(setpriv --reuid="$CLERK_UID" --regid=65534 --groups="$GROUP_ID")
else
  CLERK_UID=$(id -u)
  GROUP_ID=$(id -g)
  CLERK=()
fi
as_clerk() { "${CLERK[@]}" "$@"; }
mode_owner_group() { stat -c '%a %u %g' "$1"; }

# ---------------------------------------------------------------------------
note "the package: $DEB"
field() { dpkg-deb -f "$DEB" "$1"; }
DEPENDS=$(field Depends)
has_depend() { [[ ", $DEPENDS," == *", $1 "* || ", $DEPENDS," == *", $1,"* ]]; }
is_version() { [ "$(field Package)" = zubrelt ] && [[ "$(field Version)" == "$VERSION"-+([0-9]) ]]; }
check "it is zubrelt $VERSION-<revision> (got $(field Package) $(field Version))" is_version
check "it names a maintainer" test -n "$(field Maintainer)"
for depend in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libjpeg62-turbo fonts-wqy-microhei adduser; do
  check "it depends on $depend" has_depend "$depend"
done

dpkg-deb -c "$DEB" >"$WORK_ROOT/contents"
all_root() { ! awk '$2 != "root/root"' "$WORK_ROOT/contents" | grep -q .; }
check "every entry belongs to root:root" all_root
# dpkg replaces whatever a package ships on every upgrade.
settings_shipped_empty() {
  grep -q '^d.* \./var/lib/zubrelt/sysx/$' "$WORK_ROOT/contents" &&
    ! grep -q ' \./var/lib/zubrelt/sysx/.' "$WORK_ROOT/contents"
}
check "the settings folder is shipped empty: no settings file to overwrite" settings_shipped_empty

mkdir "$ROOT"
dpkg-deb -x "$DEB" "$ROOT"
check "usr/bin/zubrelt is a relative link to the program folder's program" \
  test "$(readlink "$ROOT/usr/bin/zubrelt")" = ../lib/zubrelt/zubrelt
is_stripped_program() { test -x "$1" && [[ "$(file -b "$1")" == ELF*", stripped"* ]]; }
check "the program is a stripped executable" is_stripped_program "$PROGRAM_DIR/zubrelt"
check "the program folder's sysx is a link to /var/lib/zubrelt/sysx" \
  test "$(readlink "$PROGRAM_DIR/sysx")" = /var/lib/zubrelt/sysx
check "usr/bin/zubrelt-pass is a relative link to the program folder's zubrelt-pass" \
  test "$(readlink "$ROOT/usr/bin/zubrelt-pass")" = ../lib/zubrelt/zubrelt-pass
check "zubrelt-pass is a stripped executable" is_stripped_program "$PROGRAM_DIR/zubrelt-pass"
check "zubrelt-pass has its gzipped manual page" gzip -t "$ROOT/usr/share/man/man1/zubrelt-pass.1.gz"
check "the installed zubrelt-pass answers --help" \
  bash -c '"$1" --help >/dev/null' _ "$PROGRAM_DIR/zubrelt-pass"

MAN="$ROOT/usr/share/man/man1/zubrelt.1.gz"
check "the manual page is gzipped" gzip -t "$MAN"
zcat "$MAN" >"$WORK_ROOT/man"
check "it shows the start with this build's token" grep -qx "zubrelt $TOKEN" "$WORK_ROOT/man"
man_names_all() {
  local word
  for word in "$@"; do
    grep -qF -- "$word" "$WORK_ROOT/man" || { echo "not in the manual page: $word"; return 1; }
  done
}
check "it names the files and the keys read and written, and the exit status" \
  man_names_all xjpara.ini pathx pathy namex isonefile xhrightlenx mex1 mey1 mex2 mey2 rotatenum \
  is3to4 iscut comprerate tempyy.bmp tempyy.jpg 'EXIT STATUS'
check "usr/share/doc/zubrelt has changelog.Debian.gz" gzip -t "$ROOT/usr/share/doc/zubrelt/changelog.Debian.gz"
check "... and copyright" test -s "$ROOT/usr/share/doc/zubrelt/copyright"
check "the copyright names the OpenCV module and what it links" \
  grep -q 'libopencv-core406' "$ROOT/usr/share/doc/zubrelt/copyright"
# The manual's SEE ALSO points at the README; the package must ship it, with
# every picture and page its links name.
DOC="$ROOT/usr/share/doc/zubrelt"
check "the manual page points at the installed README" \
  grep -qF /usr/share/doc/zubrelt/README.md "$WORK_ROOT/man"
check "... which the package installs" test -s "$DOC/README.md"
readme_links_resolve() {
  local target
  for target in $(grep -oE '\]\(docs/[^)#]+' "$DOC/README.md" | sed 's/^](//' | sort -u); do
    [ -s "$DOC/$target" ] || { echo "the README links $target, not installed"; return 1; }
  done
}
check "every page and picture the README links is installed beside it" readme_links_resolve
check "the manual page says what 1寸 on the lock button means" grep -qF '1寸' "$WORK_ROOT/man"

# ---------------------------------------------------------------------------
note "the postinst, with addgroup and dpkg-statoverride recorded instead of run"
dpkg-deb -e "$DEB" "$WORK_ROOT/control"
STUBS="$WORK_ROOT/stubs"
mkdir "$STUBS"
export CALLS="$WORK_ROOT/calls" OVERRIDES="$WORK_ROOT/overrides"
# shellcheck disable=SC2016 # expanded by the stubs when they run
printf '%s\n' '#!/bin/sh' 'echo "addgroup $*" >>"$CALLS"' >"$STUBS/addgroup"
# shellcheck disable=SC2016
printf '%s\n' '#!/bin/sh' 'echo "dpkg-statoverride $*" >>"$CALLS"' \
  'case "$1" in' \
  '  --list) grep -q " $2\$" "$OVERRIDES" ;;' \
  '  --update) shift 2 && echo "$*" >>"$OVERRIDES" ;;' \
  'esac' >"$STUBS/dpkg-statoverride"
chmod 755 "$STUBS/addgroup" "$STUBS/dpkg-statoverride" "$WORK_ROOT" "$WORK_ROOT/control"
touch "$CALLS" "$OVERRIDES"
chmod 666 "$CALLS" "$OVERRIDES"
# As the clerk, so that a command the stubs do not stand in for fails instead
# of changing this machine.
run_postinst() { as_clerk env PATH="$STUBS:$PATH" sh "$WORK_ROOT/control/postinst" configure; }
check "postinst configure succeeds" run_postinst
check "it makes the system group zubrelt" grep -qx 'addgroup --system --quiet zubrelt' "$CALLS"
check "it gives the settings folder to root:zubrelt, mode 2770" \
  test "$(cat "$OVERRIDES")" = "root zubrelt 2770 /var/lib/zubrelt/sysx"
: >"$CALLS"
keeps_override() { run_postinst && ! grep -q -- --add "$CALLS" && [ "$(wc -l <"$OVERRIDES")" -eq 1 ]; }
check "run again on an upgrade, it keeps the override there is" keeps_override

# What dpkg then does with the override, in the scratch root, the group
# zubrelt being GROUP_ID here.
read -r owner group mode path <"$OVERRIDES"
[ "$owner $group" = "root zubrelt" ] || fail "unexpected override $owner:$group"
chown "0:$GROUP_ID" "$ROOT$path" 2>/dev/null || chgrp "$GROUP_ID" "$ROOT$path"
chmod "$mode" "$ROOT$path"
check "the scratch root's settings folder is mode 2770, group zubrelt" \
  test "$(mode_owner_group "$SETTINGS_DIR")" = "2770 $(stat -c %u "$SETTINGS_DIR") $GROUP_ID"

# The link names /var/lib/zubrelt/sysx as it stands, which on this machine is
# outside the scratch root: point it at the same path inside, as it resolves
# when the scratch root is /.
ln -sfn "../../..$(readlink "$PROGRAM_DIR/sysx")" "$PROGRAM_DIR/sysx"
check "the link now reaches the scratch root's settings folder" test "$PROGRAM_DIR/sysx" -ef "$SETTINGS_DIR"
# The program keeps at most 80 bytes of its folder's path.
[ ${#PROGRAM_DIR} -lt 80 ] || fail "the scratch program folder $PROGRAM_DIR is too long for the program"

# ---------------------------------------------------------------------------
note "the office: a photo folder and a working directory of the clerk's"
WORK="$WORK_ROOT/work"
PHOTOS="$WORK_ROOT/photos"
mkdir -p "$WORK" "$PHOTOS" "$WORK_ROOT/home"
export HOME="$WORK_ROOT/home"
SHEET="$WORK/tempyy.bmp"
QT_QPA_PLATFORM=offscreen "$DEMO_SHEET" "$SHEET" 600 800 2 2
chown "$CLERK_UID" "$WORK" "$PHOTOS" "$HOME" "$XDG_RUNTIME_DIR"

# The records application writes the settings through the program folder, as
# a member of the group, with umask 002.
INI="$PROGRAM_DIR/sysx/xjpara.ini"
(umask 002 && write_ini '[student]' '1002 王芳=' '1001 张伟=' \
  '[xppath]' "pathx=$PHOTOS/" 'pathy=' 'namex=' 'isonefile=0' \
  '[position]' 'xhrightlenx=4' '[rotat]' 'is3to4=1' 'iscut=1' '[compres]' 'comprerate=20')
INI="$SETTINGS_DIR/xjpara.ini"
cp "$INI" "$WORK_ROOT/ini-before"
check "the settings file lands in var/lib/zubrelt/sysx, mode 664, group zubrelt" \
  test "$(stat -c '%a %g' "$INI")" = "664 $GROUP_ID"
if [ ${#CLERK[@]} -gt 0 ]; then
  outsider_cannot_read() { ! setpriv --reuid=65534 --regid=65534 --clear-groups cat "$INI" >/dev/null 2>&1; }
  check "a user outside the group cannot read the student list" outsider_cannot_read
fi
file_state "$ROOT/usr" >"$WORK_ROOT/usr-before"

start_installed() {
  APP_STATUS=""
  APP_LOG="$WORK_ROOT/app-$(now_us).log"
  (cd "$WORK" && exec "${CLERK[@]}" "$ROOT/usr/bin/zubrelt" "$@") >"$APP_LOG" 2>&1 &
  APP_PID=$!
}

start_xvfb

note "without the token"
file_state "$ROOT" "$WORK" "$PHOTOS" >"$WORK_ROOT/files-before"
start_installed
check "the installed program ends by itself" wait_app_exit 10
check "with exit code 0 (got $APP_STATUS)" test "$APP_STATUS" = 0
check "saying nothing" test ! -s "$APP_LOG"
file_state "$ROOT" "$WORK" "$PHOTOS" >"$WORK_ROOT/files-after"
check "and touching no file" cmp -s "$WORK_ROOT/files-before" "$WORK_ROOT/files-after"

note "with the token, as the clerk"
start_installed "$TOKEN"
wait_window '^Zubrelt$'
check "start-up previews the default crop at quality 80" expect_photo "$WORK/tempyy.jpg" "$SHEET"

drag_image 20 30 170 200
rect=$(oracle selection --pic 600 800 --view actual --lock 1 --down 20 30 --up 170 200)
check "the drag's selection $rect is written to the settings file in var/lib" \
  wait_until 10 ini_rect_is "$rect"
check "the preview is the new crop" expect_photo "$WORK/tempyy.jpg" "$SHEET"

choose_student 1001
click_control 408 279 89 34
check "1001.jpg is written" wait_until 10 test -f "$PHOTOS/1001.jpg"
check "it is a JPEG" test "$(file -b --mime-type "$PHOTOS/1001.jpg")" = image/jpeg
check "it holds the preview's bytes" same_bytes "$PHOTOS/1001.jpg" "$WORK/tempyy.jpg"
check "it is cjpeg's file for the selection" expect_photo "$PHOTOS/1001.jpg" "$SHEET"
check "it belongs to the clerk" test "$(stat -c %u "$PHOTOS/1001.jpg")" = "$CLERK_UID"

key Escape
check "Esc ends the program" wait_app_exit 10
check "with exit code 0 (got $APP_STATUS)" test "$APP_STATUS" = 0

check "the settings keep the selection $rect" ini_rect_is "$rect"
check "the records application's keys and the quality are as they were" \
  oracle same-keys "$WORK_ROOT/ini-before" "$INI" student xppath position:xhrightlenx compres
check "the clerk replaced the settings file: theirs now, mode 664 and group zubrelt kept" \
  test "$(mode_owner_group "$INI")" = "664 $CLERK_UID $GROUP_ID"
check "the settings folder holds the settings file alone" test "$(names_in "$SETTINGS_DIR")" = "xjpara.ini "
file_state "$ROOT/usr" >"$WORK_ROOT/usr-after"
check "nothing under usr changed (no settings file beside usr/bin)" \
  cmp -s "$WORK_ROOT/usr-before" "$WORK_ROOT/usr-after"
