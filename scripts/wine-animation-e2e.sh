#!/usr/bin/env bash
# End-to-end run of the anim edition's launcher.exe under Wine (desktop
# animation, autorun and autorun game-start on), checked through its windows,
# the registry and the animation copy in the prefix's temporary folder.
# Run it under a display with the Wine environment set up:
#   source scripts/wine-env.sh <scratch>
#   xvfb-run -a -s "-screen 0 1400x900x24" bash scripts/wine-animation-e2e.sh <build dir> \
#     <devsite program>
# Steps: the launcher copies itself and starts the copy, whose animation window lands at
# (screen width - 178, work-area height - 108) and writes the Run value under
# HKEY_CURRENT_USER (read back with "wine reg query"), taking away the value an earlier
# build left under HKEY_LOCAL_MACHINE; a second animation ends at once;
# after the launcher is closed, a double-click on the animation starts it again without a
# second copy or animation; the stop question from the animation's menu keeps the
# animation on Cancel and ends it on OK.
set -euo pipefail
BIN="$1/bin"
DEVSITE="$2"
TEMP_DIR="$WINEPREFIX/drive_c/users/$(whoami)/Temp"
LOG="$TEMP_DIR/aa_updateself_orvuzqx_log.txt"
COPY="$TEMP_DIR/kestro_ZqxDesktopAniS5.exe"
RUN_KEY='HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'
OLD_RUN_KEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Run'
VALUE=kestro_vantoro_zqx_loginexe_5
source "$(dirname "$0")/e2e-common.sh"
source "$(dirname "$0")/wine-probe.sh"
e2e_run="animation"
say() { echo "animation: $*"; }

rm -f "$LOG" "$COPY" "$COPY.ini"
# The prefix serves several runs: no Run value of an earlier one may answer for this one.
wine reg delete "$RUN_KEY" /v "$VALUE" /f >/dev/null 2>&1 || true
# An earlier build wrote the value under the machine's key.
wine reg add "$OLD_RUN_KEY" /v "$VALUE" /t REG_SZ /d '"C:\old\launcher.exe"' /f >/dev/null 2>&1 ||
  fail "could not write the machine's Run value"
wait_for 20 port_free 18090 || fail "port 18090 is in use by another program"
"$DEVSITE" --port 18090 >/dev/null 2>&1 &
devsite=$!
trap 'kill "$devsite" 2>/dev/null || true' EXIT
wait_for 10 curl -sf -o /dev/null "http://127.0.0.1:18090/mini/login.html?" ||
  fail "the development site did not start"

wine "$BIN/editions/anim/launcher.exe" "noupdate=1" 2>"$LAUNCHER_ERR" &
launcher=$!
ani=$(probe wait THbnDesktopAniS5 30000) || fail "animation window: $ani"
say "$ani"
case "$ani" in *" tool=1 "*) ;; *) fail "the animation has a taskbar button" ;; esac
background=$(probe wait TDLGBG 30000) || fail "background window: $background"
cmp -s "$BIN/editions/anim/launcher.exe" "$COPY" || fail "the animation copy differs from the launcher"
[ ! -e "$COPY.part" ] || fail "a partial copy was left"
copy_source_named() { tr -d '\r' <"$COPY.ini" 2>/dev/null | has -ix 'srcpath=.*\\editions\\anim\\launcher.exe'; }
wait_for 10 copy_source_named || fail "srcpath: $(cat "$COPY.ini" 2>&1)"

# Its place: one picture's size in from the right of the screen and from the
# bottom of the work area (the whole screen here, without a taskbar).
read -r width height < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
rect=${ani##*rect=}
[ "$rect" = "$((width - 178)),$((height - 108)),89,54" ] ||
  fail "animation at $rect on a ${width}x${height} screen"

# The Run value names the copy in quotes, then the autorun parameters.
run_value() { wine reg query "$RUN_KEY" /v "$VALUE" 2>/dev/null | tr -d '\r' | grep -F "$VALUE"; }
wait_for 10 run_value >/dev/null || fail "no Run value"
run=$(run_value)
say "Run value: $run"
case "$run" in
*'REG_SZ'*'"C:\users\'*'\Temp\kestro_ZqxDesktopAniS5.exe"  autorun=1&noupdate=1&startani=1') ;;
*) fail "Run value '$run'" ;;
esac
wine reg query "$OLD_RUN_KEY" /v "$VALUE" >/dev/null 2>&1 &&
  fail "the machine's Run value is still there"

# A second animation ends at once; the first stays.
code=0
timeout 60 wine "$COPY" "startani=1&noupdate=1" 2>/dev/null || code=$?
[ "$code" = 0 ] || fail "the second animation ended with $code"
probe wait THbnDesktopAniS5 1000 >/dev/null || fail "the first animation went"

# The launcher closes; a double-click on the animation starts it again.
close_window TDLGBG || fail "could not close the launcher"
gone=$(probe gone TDLGBG 20000) || fail "$gone"
wait "$launcher" || fail "launcher exit code $?"
launcher=""
copied=$(stat -c '%i %Y' "$COPY")
IFS=, read -r x y _ _ <<<"$rect"
xdotool mousemove $((x + 44)) $((y + 27)) click --repeat 2 --delay 80 1
started=$(probe wait TDLGBG 30000) || fail "the double-click did not start the launcher: $started"
sleep 2
[ "$(stat -c '%i %Y' "$COPY")" = "$copied" ] || fail "the launcher copied itself again"
[ "$(grep -ac 'launchAnimationCopy' "$LOG" || true)" = 0 ] || fail "a copy failed"
probe wait THbnDesktopAniS5 1000 >/dev/null || fail "the animation went"
say "double-click started the launcher"

# The stop question from the animation's menu (its second item): the window
# behind the question is the animation's, so Cancel leaves everything.
stop_question() {
  xdotool mousemove $((x + 44)) $((y + 27)) click 3
  probe menu 2 5000 || fail "no menu on the animation"
  probe wait '#32770' 10000 >/dev/null || fail "no stop question"
  question_titled() { [ "$(probe title '#32770')" = "提示" ]; }
  wait_for 5 question_titled || fail "question titled '$(probe title '#32770')'"
}
stop_question
close_window '#32770' || fail "could not answer the question"  # WM_CLOSE answers Cancel
probe gone '#32770' 10000 >/dev/null || fail "the question stayed"
sleep 1
probe wait THbnDesktopAniS5 1000 >/dev/null || fail "Cancel ended the animation"
stop_question
probe click '#32770' OK || fail "no OK button"
gone=$(probe gone THbnDesktopAniS5 20000) || fail "OK did not end the animation: $gone"
probe wait TDLGBG 1000 >/dev/null || fail "stopping the animation ended the launcher"
close_window TDLGBG || true
probe gone TDLGBG 20000 >/dev/null || true
say "ok"
