#!/usr/bin/env bash
# End-to-end run under Wine of the air edition's launcher.exe (launcher mode
# 6, client folder switch on) beside a stand-in for the maker's updater
# program: the AIR login page is loaded with the machine identity filled in,
# the AIR update movie is written beside the launcher, the settings file
# beside it keeps the placeholder, and no desktop shortcut is written.
# Run it under a display with the Wine environment set up:
#   source scripts/wine-env.sh <scratch>
#   xvfb-run -a -s "-screen 0 1400x900x24" bash scripts/wine-air-e2e.sh <build dir> <scratch> \
#     [devsite program]
# Pages never render under Wine, so the page is not followed any further.
set -euo pipefail
BIN="$1/bin"
WORK="$2"
DEVSITE="${3:-}"
HERE=$(cd "$(dirname "$0")" && pwd)
LOG="$WINEPREFIX/drive_c/users/$(whoami)/Temp/aa_updateself_orvuzqx_log.txt"
DESKTOP="$WINEPREFIX/drive_c/users/$(whoami)/Desktop"
source "$HERE/wine-probe.sh"
source "$HERE/e2e-common.sh"
e2e_run="air e2e"
cleanup() {
  [ -n "${devsite:-}" ] && kill "$devsite" 2>/dev/null || true
  [ -n "${launcher:-}" ] && kill "$launcher" 2>/dev/null || true
}
trap cleanup EXIT

rm -rf "$WORK"
rm -f "$LOG" "$DESKTOP"/*.lnk
mkdir -p "$WORK"
cp "$BIN/editions/air/launcher.exe" "$WORK/launcher.exe"
printf 'stand-in for the updater program\r\n' >"$WORK/vtupdatezqx.exe"

if [ -n "$DEVSITE" ] && [ -x "$DEVSITE" ]; then
  wait_for 20 port_free 18090 || fail "port 18090 is in use by another program"
  "$DEVSITE" --port 18090 >/dev/null 2>&1 &
  devsite=$!
fi
wine "$WORK/launcher.exe" "noupdate=1" 2>"$LAUNCHER_ERR" &
launcher=$!

wait_log 'app param:('
ids=$(tr -d '\r' <"$LOG" | sed -n 's/^.\{20\}app param:(.*):(\(.*\))$/\1/p')
id=${ids%%$'\n'*}
wait_log "LoginWeb:http://127.0.0.1:18090/mini/airlogin.html?mac=${id}"
grep -aqF "LoginWeb:http://127.0.0.1:18090/mini/login.html?" "$LOG" && fail "the login page was loaded"
wait_for 10 cmp -s "$WORK/update.swf" "$HERE/../editions/air/update.swf" ||
  fail "update.swf: $(ls -la "$WORK")"
wait_for 10 file_has_lines "$WORK/orvu_pm_config.ini" "pmver=201406101653" \
  "airpm=http://127.0.0.1:18090/mini/airlogin.html?mac={@mac}" "run_1=0" ||
  fail "settings file beside the launcher: $(cat "$WORK/orvu_pm_config.ini" 2>&1)"
compgen -G "$DESKTOP/*.lnk" >/dev/null && fail "a desktop shortcut was written: $(ls "$DESKTOP")"
echo "air e2e: AIR login page with machine identity '${id}', update.swf beside the launcher"

close_window Tpxwloginfrm || fail "could not close the login window"
for _ in $(seq 200); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.1; done
kill -0 "$launcher" 2>/dev/null && fail "launcher still running after the login window closed"
echo "air e2e: ok"
