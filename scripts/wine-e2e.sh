#!/usr/bin/env bash
# End-to-end run of launcher.exe under Wine, checked through its windows, its
# log file in the prefix's temporary folder and a clean exit on close.
# Run it under a display with the Wine environment set up:
#   source scripts/wine-env.sh <scratch>
#   xvfb-run -a -s "-screen 0 1400x900x24" bash scripts/wine-e2e.sh <build dir> [shot.png] \
#     [devsite program] [settings]
# The login page address is the devsite's (127.0.0.1:18090). Given the Linux
# build's devsite, the run starts it there; without it the refused connection
# still runs the browser's error path. Pages never render under Wine.
# With "settings" the launcher runs from C:\app with a settings file of this
# build beside it: its login page and ad-report address (with the machine
# identity in place of {@mac}, as the devsite answers it back), the file
# rewritten, and the shortcut on the desktop are checked too.
set -euo pipefail
BIN="$1/bin"
SHOT="${2:-}"
DEVSITE="${3:-}"
CASE="${4:-}"
LOG="$WINEPREFIX/drive_c/users/$(whoami)/Temp/aa_updateself_orvuzqx_log.txt"
source "$(dirname "$0")/e2e-common.sh"
source "$(dirname "$0")/wine-probe.sh"
e2e_run="e2e"
expect() {  # <state line> <text it must contain>
  case "$1" in *"$2"*) ;; *) fail "'$1' lacks '$2'" ;; esac
}

rm -f "$LOG"
EXE="$BIN/launcher.exe"
SITE="http://127.0.0.1:18090"
if [ "$CASE" = settings ]; then
  APP="$WINEPREFIX/drive_c/app"
  INI="$APP/orvu_pm_config.ini"
  LINK="$WINEPREFIX/drive_c/users/$(whoami)/Desktop/orvuSaltmere极速登录器.lnk"
  rm -rf "$APP" "$LINK"
  mkdir -p "$APP"
  cp "$BIN/launcher.exe" "$APP/"
  printf '[setup]\r\npmver=201406101653\r\npm=%s\r\nadurl=%s\r\npmid=w7\r\n' \
    "$SITE/mini/login.html?pid=wine&mac={@Mac}" "$SITE/adreport.php?mac={@MAC}&pmid={@pmid}" >"$INI"
  EXE='C:\app\launcher.exe'
fi
if [ -n "$DEVSITE" ] && [ -x "$DEVSITE" ]; then
  wait_for 20 port_free 18090 || fail "port 18090 is in use by another program"
  "$DEVSITE" --port 18090 >/dev/null 2>&1 &
  devsite=$!
  trap 'kill "$devsite" 2>/dev/null || true' EXIT
  wait_for 10 curl -sf -o /dev/null "$SITE/mini/login.html?" || fail "the development site did not start"
  echo "e2e: devsite started"
fi
wine "$EXE" "noupdate=1" 2>"$LAUNCHER_ERR" &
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

if [ "$CASE" = settings ]; then
  wait_log "app param:(C:\\app\\):("
  id=$(grep -aoE 'app param:\(C:\\app\\\):\([0-9A-F]*\)' "$LOG" | sed -E 's/.*:\(([0-9A-F]*)\)$/\1/')
  # Windows lists the adapters with an IPv4 configuration, loopback aside: on
  # a machine (or a network namespace) with none of them the identity is
  # empty, and the placeholders are filled with empty text.
  if ip -o -4 addr show | has -v '^[0-9]*: lo '; then
    [ -n "$id" ] || fail "no machine identity from the adapters"
  else
    [ -z "$id" ] || fail "machine identity '$id' where no adapter has an IPv4 address"
  fi
  echo "e2e: machine identity $id"
  wait_log "LoginWeb:$SITE/mini/login.html?pid=wine&mac=$id"
  # The development site answers with the values it received.
  wait_log "sendad:$SITE/adreport.php?mac=$id&pmid=w7:ok mac=$id pmid=w7"
  wait_for 10 file_has_lines "$INI" "pmver=201406101653" \
    "pm=$SITE/mini/login.html?pid=wine&mac={@Mac}" \
    "adurl=$SITE/adreport.php?mac={@MAC}&pmid={@pmid}" "pmid=w7" "run_1=0" \
    "pm_1=$SITE/mini/login.html?pid=wine&mac={@Mac}" || fail "settings file: $(cat "$INI")"
  wait_for 10 test -s "$LINK" || fail "no shortcut on the desktop: $(ls "$(dirname "$LINK")" 2>&1)"
  # A shell link names its target; here C:\app\launcher.exe.
  strings -a "$LINK" | has -iF 'app\launcher.exe' ||
    strings -a -el "$LINK" | has -iF 'app\launcher.exe' || fail "the shortcut does not start C:\\app\\launcher.exe"
  echo "e2e: settings file, placeholders and shortcut ok"
fi

close_window TDLGBG || fail "could not close the background window"
gone=$(probe gone TDLGBG 20000) || fail "$gone"
for _ in $(seq 200); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.1; done
kill -0 "$launcher" 2>/dev/null && fail "launcher still running after close"
# The exit steps ran and the process ended with 0 of its own accord.
wait "$launcher" || fail "launcher exit code $?"
echo "e2e: ok"
