#!/usr/bin/env bash
# End-to-end checks of the Linux launcher's applications-menu entry and its
# desktop shortcut in the XDG desktop folder, inside an X server (xvfb-run):
#   menu_entry_e2e.sh <case> <launcher> <devsite> <scratch folder>
# Cases:
#   nodesktop  a new user: no user-dirs.dirs and no ~/Desktop, $XDG_DATA_HOME unset.
#              The shortcut is skipped with a plain log line (no error, no folder
#              made); the menu entry in ~/.local/share/applications, with the
#              program's icon in the hicolor theme, replaces a stale one; the
#              entry, launched as the desktop's menu launches it (gio launch),
#              starts the launcher, which shows its login page
#   userdirs   user-dirs.dirs names "$HOME/桌面" as the desktop and
#              $XDG_DATA_HOME a folder of its own: the shortcut goes there, the
#              menu entry into $XDG_DATA_HOME/applications
# The launcher runs from a copy in the scratch folder with a settings file
# whose login page is on this run's own site (port 18191), so it meets no
# other run's site; every step is bounded in time and every process started
# here is stopped on the way out.
set -uo pipefail

case_name=$1
launcher=$2
devsite=$3
work=$4
port=18191
site="http://127.0.0.1:$port"
source "$(dirname "$0")/../../scripts/e2e-common.sh"
eval "$("${EDITION_NAMES:?names the edition_names program of the launcher under test}")"
# With the client folder switch on, a settings file beside the launcher
# makes its folder the client folder and starts the service there.
[ "$EDITION_CLIENT_FOLDER_SWITCH" = 1 ] && { echo "SKIP [$case_name]: client folder switch on"; exit 77; }

fresh_scratch_folder "$work"
log="$TMPDIR/$EDITION_LOG"
mkdir -p "$work/app"
app="$work/app/launcher"
cp "$launcher" "$app"
cat >"$work/app/$EDITION_SETTINGS" <<INI
[setup]
pmver=${EDITION_STAMP}
pm=${site}/mini/login.html?pid=menu
INI
name="kestro-launcher-$EDITION_TAG"
trap stop_started EXIT

e2e_run=$case_name
# The entry names this launcher and its icon (a line "Key=value" each).
entry_current() {
  file_has_lines "$1" "[Desktop Entry]" "Type=Application" "Name=$EDITION_LAUNCHER_TITLE" \
    "Exec=$app" "Path=$work/app/" "Icon=$name"
}

case "$case_name" in
  nodesktop)
    unset XDG_DATA_HOME
    data="$HOME/.local/share"
    desktop="$HOME/Desktop"
    ;;
  userdirs)
    data="$work/data"
    export XDG_DATA_HOME="$data"
    desktop="$HOME/桌面"
    mkdir -p "$XDG_CONFIG_HOME" "$desktop"
    printf '# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR="$HOME/桌面"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
    ;;
  *) fail "unknown case" ;;
esac
entry="$data/applications/$name.desktop"
icon="$data/icons/hicolor/48x48/apps/$name.png"
# An entry of an earlier build, somewhere else: it is brought up to date.
mkdir -p "$data/applications"
printf '[Desktop Entry]\nType=Application\nName=old\nExec=/opt/old/launcher\n' >"$entry"

wait_for 20 port_free "$port" || fail "port $port is in use by another program"
"$devsite" --port "$port" >"$work/devsite.out" 2>&1 &
pids+=($!)
wait_for 10 curl -sf -o /dev/null "$site/mini/login.html?" || fail "the development site did not start"

(cd "$work/app" && exec "$app" noupdate=1) >"$work/launcher.out" 2>&1 &
first=$!
pids+=($first)
wait_for 60 page_shown || fail "the login page was not shown"
wait_for 10 entry_current "$entry" || fail "the menu entry is not current: $(cat "$entry" 2>&1)"
[ "$(identify -format '%m %wx%h' "$icon" 2>/dev/null)" = "PNG 48x48" ] ||
  fail "no 48x48 icon at $icon"
logged "desktop shortcut error:" && fail "the shortcut step failed"

case "$case_name" in
  nodesktop)
    logged "no desktop folder, desktop shortcut skipped:$desktop" || fail "no line for the skipped shortcut"
    [ -e "$desktop" ] && fail "a desktop folder was made"
    # The menu's launch of the entry starts the launcher: a second start of
    # it in the log, and its login page shown again.
    kill -TERM "$first"
    wait_for 15 bash -c "! kill -0 $first 2>/dev/null" || fail "the launcher did not end"
    shown_before=$(logged_times 'timer check login DownloadOk(show_web)')
    gio launch "$entry" >"$work/gio.out" 2>&1 || fail "gio launch: $(cat "$work/gio.out")"
    wait_for 30 pgrep -f "^$app" >/dev/null || fail "the menu entry started no launcher"
    started_again() { [ "$(logged_times 'timer check login DownloadOk(show_web)')" -gt "$shown_before" ]; }
    wait_for 60 started_again || fail "the launcher started from the menu did not show its login page"
    ;;
  userdirs)
    shortcut="$desktop/$EDITION_LAUNCHER_TITLE.desktop"
    wait_for 10 test -x "$shortcut" || fail "no desktop shortcut in $desktop"
    file_has_lines "$shortcut" "Exec=$app" || fail "the shortcut: $(cat "$shortcut")"
    [ -e "$HOME/Desktop" ] && fail "a shortcut folder other than the XDG one was made"
    logged "no desktop folder" && fail "the desktop folder was not found"
    ;;
esac
echo "PASS [$case_name]"
