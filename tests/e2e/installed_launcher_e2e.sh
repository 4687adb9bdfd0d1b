#!/usr/bin/env bash
# End-to-end run of the launcher as a package installs it, inside an X server
# (xvfb-run):
#   installed_launcher_e2e.sh <build folder> <devsite> <scratch folder>
# The build is installed (cmake --install) into a prefix in the scratch
# folder, which a mount namespace of the run's own then holds read-only, as
# /usr/bin is to a player. The development site announces a newer build
# (restart mode 2). The installed launcher does not ask for it: one log line
# says the package system updates it, the player gets to the login page at
# once, its program stays as installed, and it writes no menu entry of its
# own beside the package's, while the desktop shortcut is written as ever.
# Needs root for the mount namespace (the suite runs so); skipped otherwise.
set -uo pipefail

build=$1
devsite=$2
work=$3
site="http://127.0.0.1:18090"
source "$(dirname "$0")/../../scripts/e2e-common.sh"
eval "$("${EDITION_NAMES:?names the edition_names program of the chosen edition}")"

if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
  echo "SKIP [installed launcher]: a mount namespace needs root"
  exit 77
fi
fresh_scratch_folder "$work"
log="$TMPDIR/$EDITION_LOG"
prefix="$work/prefix"
edition=$(sed -n 's/^EDITION:STRING=//p' "$build/CMakeCache.txt")
program="$prefix/bin/kestro-launcher-$edition"
name="kestro-launcher-$EDITION_TAG"
mkdir -p "$HOME/Desktop" "$work/site/download"
trap stop_started EXIT

e2e_run="installed launcher"
login_window_up() { xdotool search --onlyvisible --class "^Tpxwloginfrm\$" >/dev/null; }

cmake --install "$build" --prefix "$prefix" >"$work/install.out" 2>&1 ||
  fail "cmake --install: $(tail -20 "$work/install.out")"
installed_sum=$(sha256sum <"$program")

# A newer build on the site, which a launcher of the player's own would take.
cp "$program" "$work/site/download/launcher-new"
printf '\nnew build 1.0.9.0\n' >>"$work/site/download/launcher-new"
new_crc=$(crc32_of "$work/site/download/launcher-new")
printf '1.0.9.0|%s|2|%s/download/launcher-new' "$new_crc" "$site" >"$work/site/version.txt"
wait_for 20 port_free 18090 || fail "port 18090 is in use by another program"
"$devsite" --port 18090 --root "$work/site" >"$work/devsite.out" 2>&1 &
pids+=($!)
wait_for 10 curl -sf -o /dev/null "$site/mini/login.html?" || fail "the development site did not start"

# The prefix read-only in a mount namespace of this run: the launcher's
# folder is one the player cannot write.
unshare -m --propagation private bash -c '
  mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" || exit 97
  touch "$1/bin/probe" 2>/dev/null && exit 98
  cd "$HOME" && exec "$2"' _ "$prefix" "$program" >"$work/launcher.out" 2>&1 &
launcher_pid=$!
pids+=($launcher_pid)

wait_for 60 logged "self-update off: the package system updates this launcher ($program)" ||
  fail "no line that the package system updates the launcher: $(cat "$work/launcher.out")"
wait_for 60 page_shown || fail "the login page was not shown"
wait_for 10 login_window_up || fail "no login window"
wait_for 10 logged "menu entry: the package's own ($name)" || fail "no line about the package's menu entry"
wait_for 10 test -f "$HOME/Desktop/$EDITION_LAUNCHER_TITLE.desktop" || fail "no desktop shortcut"
file_has_lines "$HOME/Desktop/$EDITION_LAUNCHER_TITLE.desktop" "Exec=$program" ||
  fail "the desktop shortcut does not start the installed launcher"
[ -e "$XDG_DATA_HOME/applications/$name.desktop" ] && fail "a second menu entry was written"
[ -e "$XDG_DATA_HOME/icons/hicolor/48x48/apps/$name.png" ] && fail "a second menu icon was written"
logged "restartWithBatKillCopy" && fail "the installed launcher tried to replace itself"
compgen -G "$TMPDIR/aa_*.$EDITION_TAG.kestro.tmp*" >/dev/null && fail "the installed launcher downloaded the new build"
[ "$(sha256sum <"$program")" = "$installed_sum" ] || fail "the installed program was changed"
kill -TERM "$launcher_pid"
wait_for 15 bash -c "! kill -0 $launcher_pid 2>/dev/null" || fail "the launcher did not end"
[ "$(sha256sum <"$program")" = "$installed_sum" ] || fail "the installed program was changed at exit"
echo "PASS [installed launcher]"
