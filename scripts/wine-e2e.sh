#!/usr/bin/env bash
# End-to-end run of launcher.exe under Wine, checked through its windows, its
# log file in the prefix's temporary folder and a clean exit on close.
# Run it under a display with the Wine environment set up:
#   source scripts/wine-env.sh <scratch>
#   xvfb-run -a -s "-screen 0 1400x900x24" bash scripts/wine-e2e.sh <build dir> [shot.png] \
#     [devsite program]
# The login page address is the devsite's (127.0.0.1:18090). Given the Linux
# build's devsite, the run starts it there; without it the refused connection
# still runs the browser's error path. Pages never render under Wine.
set -euo pipefail
BIN="$1/bin"
SHOT="${2:-}"
DEVSITE="${3:-}"
LOG="$WINEPREFIX/drive_c/users/$(whoami)/Temp/aa_updateself_orvuzqx_log.txt"
source "$(dirname "$0")/wine-probe.sh"
fail() {
  echo "e2e: FAILED: $*"
  [ -n "${launcher:-}" ] && describe_launcher "$launcher"
  [ -f "$LOG" ] && iconv -f gbk -t utf-8 "$LOG" | grep -v setwindowpos | tail -20
  exit 1
}
# Waits up to 30 s for a log line containing the text.
wait_log() {
  for _ in $(seq 300); do
    [ -f "$LOG" ] && grep -aqF "$1" "$LOG" && return 0
    sleep 0.1
  done
  fail "no log line with '$1'"
}
expect() {  # <state line> <text it must contain>
  case "$1" in *"$2"*) ;; *) fail "'$1' lacks '$2'" ;; esac
}

rm -f "$LOG"
if [ -n "$DEVSITE" ] && [ -x "$DEVSITE" ]; then
  "$DEVSITE" --port 18090 >/dev/null 2>&1 &
  devsite=$!
  trap 'kill "$devsite" 2>/dev/null || true' EXIT
  echo "e2e: devsite started"
fi
wine "$BIN/launcher.exe" "noupdate=1" 2>"$LAUNCHER_ERR" &
launcher=$!

background=$(probe wait TDLGBG 30000) || fail "background window: $background"
login=$(probe wait Tpxwloginfrm 10000) || fail "login window: $login"
echo "e2e: $background"
echo "e2e: $login"
expect "$background" "layered=1"
expect "$background" ",1199,703"  # the window takes the picture's size
expect "$login" "colorkey=1"
expect "$login" "topmost=1"
expect "$background" "above=Tpxwloginfrm"
# The login window lies exactly on the background.
[ "${background##*rect=}" = "${login##*rect=}" ] || fail "login window is not on the background"

wait_log "initloaclparam("
wait_log "LoginWeb:http://"
wait_log "login DownloadBegin"  # the browser's events reach the core
wait_log "login DownloadComplete"  # page or error, the download ended
[ -n "$SHOT" ] && import -window root "$SHOT"

close_window TDLGBG || fail "could not close the background window"
gone=$(probe gone TDLGBG 20000) || fail "$gone"
for _ in $(seq 200); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.1; done
kill -0 "$launcher" 2>/dev/null && fail "launcher still running after close"
# The exit steps ran and the process ended with 0 of its own accord.
wait "$launcher" || fail "launcher exit code $?"
echo "e2e: ok"
