#!/usr/bin/env bash
# End-to-end self-update of launcher.exe under Wine from the development site.
# Cases:
#   restart  restart mode 2: the launcher downloads and tests the new build, the
#            replacement batch script kills the launcher, copies the new build
#            over it and starts it, and the new build finds itself up to date
#   atexit   restart mode 1: the question is answered Cancel; the launcher goes
#            on, and the replacement happens, without restart, when it closes
#   readonly restart mode 2 with launcher.exe read-only (attrib +r), and
#   locked   with launcher.exe held open by another process (as a virus
#            scanner holds it): the script says which step failed, launcher.exe
#            stays byte for byte, the old build is started once, reuses the
#            kept download, asks about it, and nothing is tried again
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
holder=
printf '1.0.9.0|%s|%s|http://127.0.0.1:18090/download/launcher-new.exe' "$new_crc" "$mode" \
  > "$WORK/site/version.txt"

wait_for 20 port_free 18090 || fail "port 18090 is in use by another program"
"$DEVSITE" --port 18090 --root "$WORK/site" >/dev/null 2>&1 &
devsite=$!
wait_for 10 curl -sf -o /dev/null "http://127.0.0.1:18090/mini/login.html?" ||
  fail "the development site did not start"
trap 'kill "$devsite" 2>/dev/null || true; [ -n "$holder" ] && kill "$holder" 2>/dev/null
  wine taskkill /f /im launcher.exe >/dev/null 2>&1 || true
  wine attrib -r "C:\\updapp\\launcher.exe" >/dev/null 2>&1 || true
  set_temp "C:\\users\\$(whoami)\\Temp" || true' EXIT
set_temp "$TEMP_WIN" || fail "could not set the temporary folder"

case "$CASE" in
  readonly)
    wine attrib +r 'C:\updapp\launcher.exe' >/dev/null 2>&1 || fail "attrib +r failed"
    ;;
  locked)
    # Straight to the file (probe's tr would hold "holding" back until the end).
    wine "$BIN/win32_probe.exe" hold 'C:\updapp\launcher.exe' 180000 >"$WORK/hold.out" 2>>"$PROBE_ERR" &
    holder=$!
    wait_for 30 grep -q holding "$WORK/hold.out" || fail "could not hold launcher.exe open"
    ;;
esac

(cd "$APP_DIR" && wine 'C:\updapp\launcher.exe' >/dev/null 2>"$LAUNCHER_ERR") &
launcher=$!

if [ "$CASE" = readonly ] || [ "$CASE" = locked ]; then
  step="move into place"
  [ "$CASE" = readonly ] && step="the executable is read-only"
  wait_for 90 logged "restartWithBatKillCopy(1):" || fail "no replacement with restart"
  wait_for 60 logged "replacement failed: $step; the executable is unchanged" ||
    fail "the script did not say which step failed"
  cmp -s "$APP" "$BIN/launcher.exe" || fail "launcher.exe is not the old build, byte for byte"
  # (The log is in the system's code page: its Chinese lines are not read here.)
  wait_for 90 bash -c "[ \$(grep -ac 'initloaclparam(' \"$LOG\") -ge 2 ]" ||
    fail "the old build was not started again"
  file_has_lines "$PARAM" "failedmd5=$new_crc" "failedcount=1" ||
    fail "the failed installation is not on record: $(cat "$PARAM")"
  # The old build runs again and asks about the kept download.
  probe wait '#32770' 90000 >/dev/null || fail "the restarted build shows no question"
  probe wait TDLGBG 30000 >/dev/null || fail "the restarted build shows no login window"
  sleep 3
  [ "$(grep -ac 'restartWithBatKillCopy(' "$LOG")" = 1 ] || fail "the replacement was tried again"
  new_size=$(stat -c %s "$WORK/site/download/launcher-new.exe")
  [ "$(grep -ac "(IdHTTPWorkBegin):$new_size" "$LOG")" = 1 ] || fail "the build was downloaded again"
  [ "$(grep -ac 'initloaclparam(' "$LOG")" = 2 ] || fail "more than one extra start"
  compgen -G "$TEMP_DIR/aa_*.zqx_orvu.kestro.tmp" >/dev/null || fail "the download was not kept"
  [ -e "$APP_DIR/launcher.exe.update" ] && fail "the partial copy was left behind"
  cmp -s "$APP" "$BIN/launcher.exe" || fail "launcher.exe changed"
  echo "update e2e ($CASE): ok"
  exit 0
fi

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
