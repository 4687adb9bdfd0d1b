#!/usr/bin/env bash
# End-to-end self-update of launcher.exe under Wine from the development site.
# Cases:
#   restart  restart mode 2: the launcher downloads and tests the new build, the
#            replacement batch script kills the launcher, copies the new build
#            over it and starts it, and the new build finds itself up to date
#   atexit   restart mode 1: the question is answered Cancel; the launcher goes
#            on, and the replacement happens, without restart, when it closes
# The prefix user's temporary folder (TEMP and TMP, from which the launcher's
# GetTempPathW comes) is set to a folder named AWKWARD_TEMP_NAME for the run,
# so the replacement script, its log and the downloads live there.
# Run it under a display with the Wine environment set up:
#   source scripts/wine-env.sh <scratch>
#   xvfb-run -a -s "-screen 0 1400x900x24" bash scripts/wine-update-e2e.sh <case> \
#     <build dir> <devsite program> <scratch folder>
set -euo pipefail
CASE="$1"
BIN="$2/bin"
DEVSITE="$3"
WORK="$4"
source "$(dirname "$0")/e2e-common.sh"
TEMP_WIN="C:\\users\\$(whoami)\\$AWKWARD_TEMP_NAME"
TEMP_DIR="$WINEPREFIX/drive_c/users/$(whoami)/$AWKWARD_TEMP_NAME"
LOG="$TEMP_DIR/aa_updateself_orvuzqx_log.txt"
PARAM="$TEMP_DIR/aa_updateself_orvuzqx_param.ini"
APP_DIR="$WINEPREFIX/drive_c/updapp"
APP="$APP_DIR/launcher.exe"
source "$(dirname "$0")/wine-probe.sh"
e2e_run="update e2e" e2e_log_tail=25
set_temp() {  # <Windows folder>: TEMP and TMP of the prefix user
  for name in TEMP TMP; do
    wine reg add 'HKCU\Environment' /v "$name" /t REG_SZ /d "$1" /f >/dev/null 2>&1 || return 1
  done
}

rm -rf "$WORK" "$APP_DIR" "$TEMP_DIR"
mkdir -p "$WORK/site/download" "$APP_DIR" "$TEMP_DIR"
cp "$BIN/launcher.exe" "$APP"
cp "$BIN/launcher.exe" "$WORK/site/download/launcher-new.exe"
printf 'new build 1.0.9.0' >> "$WORK/site/download/launcher-new.exe"
new_crc=$(crc32_of "$WORK/site/download/launcher-new.exe")
mode=2
[ "$CASE" = atexit ] && mode=1
printf '1.0.9.0|%s|%s|http://127.0.0.1:18090/download/launcher-new.exe' "$new_crc" "$mode" \
  > "$WORK/site/version.txt"

wait_for 20 port_free 18090 || fail "port 18090 is in use by another program"
"$DEVSITE" --port 18090 --root "$WORK/site" >/dev/null 2>&1 &
devsite=$!
wait_for 10 curl -sf -o /dev/null "http://127.0.0.1:18090/mini/login.html?" ||
  fail "the development site did not start"
trap 'kill "$devsite" 2>/dev/null || true; wine taskkill /f /im launcher.exe >/dev/null 2>&1 || true
  set_temp "C:\\users\\$(whoami)\\Temp" || true' EXIT
set_temp "$TEMP_WIN" || fail "could not set the temporary folder"

(cd "$APP_DIR" && wine 'C:\updapp\launcher.exe' >/dev/null 2>"$LAUNCHER_ERR") &
launcher=$!

if [ "$CASE" = atexit ]; then
  # The question box (a dialog): closing it answers Cancel.
  probe wait '#32770' 90000 >/dev/null || fail "no question box"
  close_window '#32770' || fail "could not answer the question"
  sleep 2
  cmp -s "$APP" "$BIN/launcher.exe" || fail "replaced before the launcher closed"
  close_window TDLGBG || fail "could not close the launcher"
  wait_for 90 logged "restartWithBatKillCopy(0):" || fail "no replacement at exit"
  wait_for 90 cmp -s "$APP" "$WORK/site/download/launcher-new.exe" || fail "not replaced at exit"
  sleep 3
  [ "$(grep -ac 'initloaclparam(' "$LOG")" = 1 ] || fail "the launcher was restarted"
  echo "update e2e (atexit): ok"
  exit 0
fi
wait_for 90 logged "restartWithBatKillCopy(1):" || fail "no replacement with restart"
wait_for 90 cmp -s "$APP" "$WORK/site/download/launcher-new.exe" || fail "launcher.exe was not replaced"
wait_for 90 logged "initloaclparam(1):1.0.9.0:1.0.9.0:$new_crc" || fail "the new build did not start"
# The new build's own check passed: the state file says so.
wait_for 90 file_has_lines "$PARAM" "forcecopy=0" "lastmd5=$new_crc" ||
  fail "the new build did not pass its check: $(cat "$PARAM" 2>&1)"
no_downloads() { ! compgen -G "$TEMP_DIR/aa_*.zqx_orvu.kestro.tmp" >/dev/null; }
wait_for 10 no_downloads || fail "download files left behind"

close_window TDLGBG || fail "could not close the new build"
probe gone TDLGBG 20000 >/dev/null || fail "the new build did not end"
echo "update e2e (restart): ok"
