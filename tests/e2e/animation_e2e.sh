#!/usr/bin/env bash
# End-to-end run of the desktop animation with the anim edition's launcher
# (desktop animation, autorun and autorun game-start on), inside an X server
# (xvfb-run) without a window manager. Usage:
#   animation_e2e.sh <anim launcher> <devsite> <scratch folder>
# Steps:
#   - the launcher copies itself to the temporary folder, notes itself as srcpath beside the
#     copy and starts it with "startani=1&noupdate=1": the animation window (89x54) appears
#     at (screen width - 178, work-area height - 108) and the autostart entry names the copy
#     with the autorun parameters
#   - a second animation started by hand ends at once (code 0), the first stays alone
#   - the first launcher ends and the animation stays (desktop-animation.png in the scratch
#     folder shows it in the screen's corner); it is dragged by its picture; a double-click on
#     it starts the launcher, which
#     finds the animation and neither copies nor starts another one
#   - the stop question from the animation's menu: Cancel keeps the animation, OK ends it
# Everything runs in the scratch folder (TMPDIR, HOME); each step is bounded in time and
# every process started here is stopped on the way out.
set -uo pipefail

launcher=$(realpath "$1")
devsite=$(realpath "$2")
work=$3
port=18090
site="http://127.0.0.1:${port}"

source "$(dirname "$0")/../../scripts/e2e-common.sh"
# The names the launcher's edition gives its files and windows (EDITION_LOG, ...).
eval "$("${EDITION_NAMES:?names the edition_names program of the launcher under test}")"
fresh_scratch_folder "$work"
log="$TMPDIR/$EDITION_LOG"
copy="$TMPDIR/$EDITION_ANIMATION_COPY"
entry="$XDG_CONFIG_HOME/autostart/kestro-launcher-$EDITION_AUTORUN_VALUE.desktop"

trap stop_started EXIT

e2e_run=animation e2e_report=report_windows
windows_of() { xwininfo -root -tree | grep -cF "(\"$1\" \"$1\")"; }
# The processes running the animation copy.
animations() { pgrep -f -- "^$copy" | sort; }
animation_count() { animations | grep -c .; }
shown() { [ -n "$(geometry_of "$1")" ]; }

read -r screen_width screen_height < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
# Without a window manager the work area is the whole screen.
expected="89x54+$((screen_width - 178))+$((screen_height - 108))"

wait_for 20 port_free "$port" || fail "port $port is in use by another program"
"$devsite" --port "$port" >"$work/devsite.out" 2>&1 &
pids+=($!)
wait_for 10 site_up mini/login.html? || fail "the development site did not answer"

cd "$work" || fail "no scratch folder"
"$launcher" noupdate=1 >"$work/launcher.out" 2>&1 &
launcher_pid=$!
pids+=($launcher_pid)

# The launcher's copy of itself, run as the animation.
wait_for 20 shown THbnDesktopAniS5 || fail "no animation window"
first=$(animations)
[ -n "$first" ] || fail "the animation does not run from the copy"
pids+=($first)
cmp -s "$launcher" "$copy" || fail "the copy differs from the launcher"
[ ! -e "$copy.part" ] || fail "a partial copy was left"
wait_for 10 file_has_lines "$copy.ini" "srcpath=$launcher" || fail "srcpath: $(cat "$copy.ini" 2>&1)"
wait_for 10 eval '[ "$(geometry_of THbnDesktopAniS5)" = "$expected" ]' ||
  fail "animation at '$(geometry_of THbnDesktopAniS5)', expected '$expected'"
wait_for 10 shown TDLGBG || fail "the launcher shows no window"

# The autostart entry: the copy, with the autorun parameters.
wait_for 10 file_has_lines "$entry" "Exec=$copy \"autorun=1&noupdate=1&startani=1\"" ||
  fail "autostart entry: $(cat "$entry")"

# A second animation ends at once and leaves the first alone.
timeout 15 "$copy" "startani=1&noupdate=1" >"$work/second.out" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "the second animation ended with $code"
[ "$(animations)" = "$first" ] || fail "animations now: $(animations | tr '\n' ' ')"
[ "$(windows_of THbnDesktopAniS5)" -eq 1 ] || fail "more than one animation window"

# The first launcher ends; the animation stays, alone on the desktop, for a
# picture of the screen's corner.
kill -TERM "$launcher_pid"
wait "$launcher_pid"
wait_for 10 eval '! shown TDLGBG' || fail "the launcher's windows did not go"
shown THbnDesktopAniS5 || fail "the animation ended with the launcher"
sleep 0.5
import -window root -crop "240x130+$((screen_width - 240))+$((screen_height - 130))" \
  "$work/desktop-animation.png" || fail "no screenshot"

# Dragged by its picture (left and down, clear of the launcher's windows).
IFS='x+' read -r _ _ ax ay <<<"$expected"
xdotool mousemove $((ax + 44)) $((ay + 27)) mousedown 1
for step in 1 2 3 4; do
  xdotool mousemove $((ax + 44 - 25 * step)) $((ay + 27 + 5 * step))
  sleep 0.1
done
xdotool mouseup 1
wait_for 5 eval '[ "$(geometry_of THbnDesktopAniS5)" = "89x54+$((ax - 100))+$((ay + 20))" ]' ||
  fail "the drag left the animation at '$(geometry_of THbnDesktopAniS5)'"

# A double-click on the animation starts the launcher again.
copied_at=$(stat -c '%i %Y' "$copy")
sleep 1.1
IFS='x+' read -r _ _ ax ay <<<"$(geometry_of THbnDesktopAniS5)"
xdotool mousemove $((ax + 44)) $((ay + 27)) click --repeat 2 --delay 80 1
launcher_up() { pgrep -x -f -- "$launcher" >/dev/null; }
wait_for 20 launcher_up || fail "the double-click did not start the launcher"
pids+=($(pgrep -x -f -- "$launcher"))
wait_for 20 shown TDLGBG || fail "the started launcher shows no window"
sleep 2
[ "$(animations)" = "$first" ] || fail "another animation started: $(animations | tr '\n' ' ')"
[ "$(stat -c '%i %Y' "$copy")" = "$copied_at" ] ||
  fail "the launcher copied itself again"
[ "$(windows_of THbnDesktopAniS5)" -eq 1 ] || fail "more than one animation window"

# The stop question from the animation's menu (its second item).
stop_item() {
  IFS='x+' read -r _ _ ax ay <<<"$(geometry_of THbnDesktopAniS5)"
  xdotool mousemove $((ax + 44)) $((ay + 27)) click 3
  wait_for 5 popup_menu_up "$(basename "$copy")" || fail "the animation's menu did not open"
  xdotool key --delay 100 Down Down Return
}
stop_item
wait_for 10 question_up || fail "no stop question"
sleep 0.5
# Its buttons: Cancel on the left, OK on the right.
press() {
  local box
  box=$(xdotool search --onlyvisible --name '^提示$' | sed -n 1p)
  eval "$(xdotool getwindowgeometry --shell "$box")"
  if [ "$1" = Cancel ]; then X=$((X + WIDTH / 4)); else X=$((X + WIDTH * 3 / 4)); fi
  xdotool mousemove "$X" $((Y + HEIGHT - 18)) click 1
}
press Cancel
wait_for 10 eval '! question_up' || fail "the question did not go"
sleep 1
[ "$(animations)" = "$first" ] || fail "Cancel ended the animation"
shown THbnDesktopAniS5 || fail "Cancel took the animation window away"

stop_item
wait_for 10 question_up || fail "no stop question the second time"
sleep 0.5
press OK
wait_for 15 eval '[ -z "$(animations)" ]' || fail "OK did not end the animation"
shown THbnDesktopAniS5 && fail "the animation window outlived its process"
shown TDLGBG || fail "stopping the animation ended the launcher"
echo "PASS [animation]"
