#!/usr/bin/env bash
# End-to-end run of the cache clearing command of launcher.exe under Wine:
# the tray menu's cache command shows the cache dialog; with the browser box
# ticked and YES typed, the clear button empties the WinInet URL cache, writes
# the cache batch script into the temporary folder and runs it, and the
# script deletes itself. The tray icon is there, comes back after an Explorer
# restart (TaskbarCreated) and leaves the notification area with the
# launcher, no ghost left behind. Run it under a display with the Wine environment set
# up, as wine-e2e.sh:
#   source scripts/wine-env.sh <scratch>
#   xvfb-run -a -s "-screen 0 1400x900x24" bash scripts/wine-commands-e2e.sh <build dir> \
#     [devsite program]
set -euo pipefail
BIN="$1/bin"
DEVSITE="${2:-}"
TEMP_FOLDER="$WINEPREFIX/drive_c/users/$(whoami)/Temp"
LOG="$TEMP_FOLDER/aa_updateself_orvuzqx_log.txt"
CACHED="http://127.0.0.1:18090/cached/by-the-test.html"
source "$(dirname "$0")/e2e-common.sh"
source "$(dirname "$0")/wine-probe.sh"
e2e_run="commands e2e"
retry() {  # a probe that Wine itself failed to start is tried again
  for _ in $(seq 10); do "$@" && return 0; sleep 0.5; done
  return 1
}

rm -f "$LOG"
# Wine's inetcpl.cpl lacks ClearMyTracksByProcess: rundll32 crashes on the
# script's second line, and Wine's crash dialog would hold the script there.
# Without the dialog the crash ends rundll32 and the script goes on, as a
# failing step does on Windows.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
if [ -n "$DEVSITE" ] && [ -x "$DEVSITE" ]; then
  "$DEVSITE" --port 18090 >/dev/null 2>&1 &
  devsite=$!
  trap 'kill "$devsite" 2>/dev/null || true' EXIT
fi
retry probe urlcache add "$CACHED" || fail "could not put an entry into the URL cache"
probe urlcache has "$CACHED" || fail "the URL cache entry is not there"

wine "$BIN/launcher.exe" "noupdate=1" 2>"$LAUNCHER_ERR" &
launcher=$!
probe wait Tpxwloginfrm 30000 >/dev/null || fail "no login window"
wait_log "LoginWeb:http://"

# The tray icon, as the shell holds it; an Explorer restart forgets it, and
# the launcher adds it again.
tray=$(probe trayicon LauncherTrayIcon 10000) || fail "the shell holds no tray icon"
retry probe explorer "$tray" || fail "could not play an Explorer restart"
wait_for 10 probe trayheld "$tray" || fail "the tray icon did not come back after TaskbarCreated"
echo "commands e2e: the tray icon came back after an Explorer restart"

# The tray menu's third item: cache clearing.
retry probe tray LauncherTrayIcon menu || fail "no tray icon window"
probe menu 3 10000 || fail "the tray menu did not open"
dialog=$(probe wait Tclearfrm 10000) || fail "no cache dialog: $dialog"
echo "commands e2e: $dialog"
retry probe click Tclearfrm "清理浏览器缓存" || fail "no browser box"
retry probe settext Tclearfrm YES || fail "no edit box"
retry probe click Tclearfrm "清理缓存" || fail "no clear button"

wait_log "clear cache script: "
script_line=$(grep -a -m1 "clear cache script: " "$LOG" | tr -d '\r')
script=${script_line##*clear cache script: }
echo "commands e2e: $script"
case "$script" in C:\\users\\*\\Temp\\aa_*_kestro_clear_cache.bat) ;; *) fail "script at '$script'" ;; esac
unix_script="$TEMP_FOLDER/${script##*\\}"
# The count of entries seen (the Chinese of the line depends on the prefix's
# code page; the ASCII part does not).
entries_seen() { grep -aqE '^[0-9-]+ [0-9:]+ API[^:]*:[1-9]' "$LOG"; }
wait_for 10 entries_seen || fail "no URL cache entry was seen"
# The batch script runs hidden and deletes itself as its last line.
wait_for 30 test ! -e "$unix_script" || fail "the cache script is still there: $(cat "$unix_script")"
echo "commands e2e: the script deleted itself"
probe urlcache has "$CACHED" && fail "the URL cache entry is still there"

# The end of the run ends the modal dialog; the launcher ends with code 0.
close_window TDLGBG || fail "could not close the background window"
for _ in $(seq 200); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.1; done
kill -0 "$launcher" 2>/dev/null && fail "launcher still running after close"
wait "$launcher" || fail "launcher exit code $?"
# The process ends without tearing its windows down: its icon left the
# notification area first.
probe trayheld "$tray" && fail "a ghost of the tray icon stays in the notification area"
echo "commands e2e: ok"
