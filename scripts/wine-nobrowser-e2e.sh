#!/usr/bin/env bash
# End-to-end run of launcher.exe under Wine on a system without the browser
# control (Wine's IE engine switched off with a DLL override): the login
# window shows the launcher's own status text where the page would be, and
# the log names the cause once.
# Run it under a display with the Wine environment set up:
#   source scripts/wine-env.sh <scratch>
#   xvfb-run -a -s "-screen 0 1400x900x24" bash scripts/wine-nobrowser-e2e.sh <build dir> \
#     [shot.png]
set -euo pipefail
BIN="$1/bin"
SHOT="${2:-}"
LOG="$WINEPREFIX/drive_c/users/$(whoami)/Temp/aa_updateself_orvuzqx_log.txt"
STATUS="无法打开登录页面：系统中没有可用的浏览器控件（Internet Explorer 组件未安装或已被停用）。请启用后重新启动登录器。"
source "$(dirname "$0")/e2e-common.sh"
source "$(dirname "$0")/wine-probe.sh"
e2e_run="no browser"

rm -f "$LOG"
# The WebBrowser control lives in ieframe.dll (shdocvw.dll forwards to it).
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;ieframe,shdocvw=" wine "$BIN/launcher.exe" "noupdate=1" \
  2>"$LAUNCHER_ERR" &
launcher=$!
probe wait Tpxwloginfrm 30000 >/dev/null || fail "no login window"
wait_for 10 probe text Tpxwloginfrm "$STATUS" || fail "the login window shows no status text"
wait_log "login browser missing: "
line=$(grep -a "login browser missing: " "$LOG" | tr -d '\r')
echo "no browser: $line"
case "$line" in *CLSID_WebBrowser*) ;; *) fail "the cause is not named: $line" ;; esac
[ "$(grep -ac "login browser missing: " "$LOG")" = 1 ] || fail "the cause is logged more than once"
grep -aqE "^[0-9-]+ [0-9:]+ LoginWeb:" "$LOG" && fail "a page was asked of the missing browser"
[ -n "$SHOT" ] && import -window root "$SHOT"

close_window TDLGBG || fail "could not close the background window"
for _ in $(seq 200); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.1; done
kill -0 "$launcher" 2>/dev/null && fail "launcher still running after close"
wait "$launcher" || fail "launcher exit code $?"
echo "no browser: ok"
