#!/usr/bin/env bash
# End-to-end checks of the hand-over from the login page to the game window
# and back, with the Linux launcher and WebKit under an X server (xvfb-run)
# against the development site. Usage:
#   game_e2e.sh <case> <launcher> <devsite> <scratch folder>
# Cases:
#   air       a login page that is an AIR game-boot address starts the updater program
#             beside the launcher with the address as one argument, and the launcher ends
#   handover  the login page's game-boot address hands over: the game page is loaded with the
#             showlogin suffix, the login screen is hidden, the game window is titled
#             the edition's zone 12 title and carries the program's icon; the game page's client
#             command sizes it to 1024x768 with a fixed size (its corner does not resize
#             it) and titles it <zone 12 title>:Li;
#             a screenshot of the game window is kept in the scratch folder
#   frame     a game-boot address inside a frame of the login page is handed over too
#   back      the game page's return to the login page brings the login screen back and
#             hides the game window
#   serverinfo  with a server-info address in the version answer, the game window takes
#             the server's own name as its title (the login page goes on to the game only
#             once the version answer was read, through the site's boot gate)
#   f9        F9 hides the game window and shows it again
#   saved     a resize is saved and the game window takes it at the next start
#   keys      keys typed into the game page reach its text box, backspace and arrows included
#             (the page reports its count to the site)
#   maximise  a double-click on the title bar maximises the window to the screen's width and
#             the work area's height (sized by the back end: no window manager runs), a second
#             one restores it
# Everything runs in the scratch folder (TMPDIR, HOME); each step is bounded in time and
# every process started here is stopped on the way out.
set -uo pipefail

case_name=$1
launcher=$2
devsite=$3
work=$4
port=18090
site="http://127.0.0.1:${port}"
sized_command='command=screen%3D1024*768%26server%3D12%26playername%3DLi&delay=2500'

source "$(dirname "$0")/../../scripts/e2e-common.sh"
# The names the launcher's edition gives its files and windows (EDITION_LOG, ...).
eval "$("${EDITION_NAMES:?names the edition_names program of the launcher under test}")"
# The showlogin suffix, F9 and the AIR hand-over from the login page are launcher
# mode 5's; in another mode the case is skipped (77 tells ctest).
case "$case_name" in handover | f9 | air)
  [ "$EDITION_LAUNCHER_MODE" = 5 ] || { echo "SKIP [$case_name]: launcher mode $EDITION_LAUNCHER_MODE"; exit 77; } ;;
esac
fresh_scratch_folder "$work"
log="$TMPDIR/$EDITION_LOG"
state="$TMPDIR/$EDITION_STATE"

trap stop_started EXIT

e2e_run=$case_name
title_is() { local w; w=$(visible_window Tpxwgamefrm); [ -n "$w" ] && [ "$(xdotool getwindowname "$w")" = "$1" ]; }
# The program's icon (48x48) on the visible window of a form class.
has_icon() {
  local w; w=$(visible_window "$1")
  [ -n "$w" ] && xprop -id "$w" _NET_WM_ICON | has -F 'Icon (48 x 48)'
}
# "WxH+X+Y" of the game window.
game_geometry() {
  local w; w=$(visible_window Tpxwgamefrm)
  [ -n "$w" ] || return 1
  xwininfo -id "$w" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /^  Width/ {w=$2} /^  Height/ {h=$2} END {print w "x" h "+" x "+" y}'
}
size_is() { [[ "$(game_geometry)" == "$1"+* ]]; }

start_site() {
  wait_for 20 port_free "$port" || fail "port $port is in use by another program"
  "$devsite" --port "$port" "$@" >>"$work/devsite.out" 2>&1 &
  site_pid=$!
  pids+=($site_pid)
  wait_for 10 site_up || fail "the development site did not answer"
}
start_launcher() {
  "$launcher" noupdate=1 >>"$work/launcher.out" 2>&1 &
  launcher_pid=$!
  pids+=($launcher_pid)
}
stop() {
  kill -TERM "$1" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null
}
# handed_over [<count>]: the log holds that many hand-overs (1 unless given);
# the log is kept across starts, so a second start waits for the second.
handed_over() {
  local count
  count=$([ -f "$log" ] && tr -d '\r' <"$log" | grep -cE '^[0-9-]+ [0-9:]+ fix login stop jumpurl:')
  [ "${count:-0}" -ge "${1:-1}" ]
}

case "$case_name" in
air)
  # A login page that is an AIR game-boot address goes to the updater program
  # beside the launcher (a stand-in here), with the address as one argument,
  # and the launcher ends.
  start_site
  app="$work/app"
  mkdir -p "$app"
  cp "$launcher" "$app/launcher"
  printf '#!/bin/sh\nprintf "%%s\\n" "$#" "$@" > "$(dirname "$0")/updater-args.txt"\n' \
    >"$app/$EDITION_UPDATER"
  chmod +x "$app/$EDITION_UPDATER"
  air_address="$site/kestro_airgameboot.php?pid=orvu&qid=1001&thisdomain=127.0.0.1:$port&zoneid=12&agent=dev"
  printf '[setup]\r\npmver=%s\r\npm=%s\r\n' "$EDITION_STAMP" "$air_address" >"$app/$EDITION_SETTINGS"
  (cd "$app" && exec "$app/launcher" noupdate=1) >>"$work/launcher.out" 2>&1 &
  launcher_pid=$!
  pids+=($launcher_pid)
  wait_for 30 test -s "$app/updater-args.txt" || fail "the updater program was not started"
  [ "$(sed -n 1p "$app/updater-args.txt")" = 1 ] || fail "the address was not one argument"
  [ "$(sed -n 2p "$app/updater-args.txt")" = "$air_address" ] ||
    fail "the updater got '$(sed -n 2p "$app/updater-args.txt")'"
  wait_for 10 bash -c "! kill -0 $launcher_pid 2>/dev/null" || fail "the launcher did not end"
  ;;

handover)
  start_site --scenario boot --game-query "$sized_command"
  start_launcher
  wait_for 60 handed_over || fail "no hand-over"
  logged -E "fix login stop jumpurl:${site}/kestro_gameboot\.php\?zoneid=12&pid=orvu&qid=1001&command=.*&exeparam_showlogin=5&g_ad_pm_id=$" ||
    fail "the game address lacks the showlogin suffix"
  wait_for 10 shown Tpxwgamefrm || fail "the game window is not shown"
  wait_for 5 hidden Tpxwloginfrm || fail "the login window is still shown"
  wait_for 5 hidden TDLGBG || fail "the background window is still shown"
  wait_for 10 title_is "$EDITION_ZONE12_TITLE" ||
    fail "game window titled '$(xdotool getwindowname "$(visible_window Tpxwgamefrm)")'"
  wait_for 5 has_icon Tpxwgamefrm || fail "the game window does not carry the program's icon"
  wait_for 20 title_is "$EDITION_ZONE12_TITLE:Li" || fail "the client command did not retitle the window"
  wait_for 10 size_is 1024x768 || fail "game window at $(game_geometry), expected 1024x768"
  logged -E 'game NewWindow:.*client_command\.html\?screen=1024\*768&server=12&playername=Li' ||
    fail "the client command was not logged"
  # A fixed size: the corner does not resize the window.
  IFS='x+' read -r w h x y <<<"$(game_geometry)"
  xdotool mousemove $((x + w - 2)) $((y + h - 2)) mousedown 1
  for step in 1 2 3; do xdotool mousemove $((x + w - 2 + 20 * step)) $((y + h - 2 + 10 * step)); sleep 0.1; done
  xdotool mouseup 1
  sleep 0.5
  size_is 1024x768 || fail "the fixed-size window was resized to $(game_geometry)"
  sleep 1
  import -window "$(visible_window Tpxwgamefrm)" "$work/game-window.png" || fail "no screenshot"
  ;;

serverinfo)
  # A version answer that differs from this build carries the server-info
  # address; its download is missing, so the update ends there.
  mkdir -p "$work/site"
  printf '1.0.9.0|00000000|0|%s/download/missing|x|%s/serverinfo.xml?zoneid=%%s' \
    "$site" "$site" >"$work/site/version.txt"
  start_site --scenario bootgated --root "$work/site"
  "$launcher" >>"$work/launcher.out" 2>&1 &
  launcher_pid=$!
  pids+=($launcher_pid)
  wait_for 60 logged '版本检查有差异' || fail "the version answer was not read"
  curl -s --max-time 2 "$site/bootgate?open=1" >/dev/null || fail "the boot gate did not open"
  wait_for 30 handed_over || fail "no hand-over"
  wait_for 10 shown Tpxwgamefrm || fail "the game window is not shown"
  wait_for 20 title_is "盐泽 12区 · 开发服" ||
    fail "game window titled '$(xdotool getwindowname "$(visible_window Tpxwgamefrm)")'"
  ;;

frame)
  start_site --scenario bootframe
  start_launcher
  wait_for 60 handed_over || fail "the game-boot address inside a frame was not handed over"
  wait_for 10 shown Tpxwgamefrm || fail "the game window is not shown"
  wait_for 5 hidden Tpxwloginfrm || fail "the login window is still shown"
  wait_for 10 title_is "$EDITION_ZONE12_TITLE" || fail "the game window has no zone title"
  ;;

back)
  start_site --scenario boot --game-query "back=3000"
  start_launcher
  wait_for 60 handed_over || fail "no hand-over"
  wait_for 10 shown Tpxwgamefrm || fail "the game window is not shown"
  wait_for 20 logged -E "game stop jumpurl:${site}/mini/login\.html\?" || fail "the game page did not return"
  wait_for 10 hidden Tpxwgamefrm || fail "the game window is still shown"
  wait_for 10 shown Tpxwloginfrm || fail "the login window is not shown again"
  wait_for 10 shown TDLGBG || fail "the background window is not shown again"
  wait_for 20 logged -E "LoginWeb:${site}/mini/login\.html\?$" || fail "the login page was not loaded again"
  ;;

f9)
  start_site --scenario boot
  start_launcher
  wait_for 60 handed_over || fail "no hand-over"
  wait_for 10 shown Tpxwgamefrm || fail "the game window is not shown"
  sleep 1
  xdotool key F9
  wait_for 5 hidden Tpxwgamefrm || fail "F9 did not hide the game window"
  xdotool key F9
  wait_for 5 shown Tpxwgamefrm || fail "F9 did not show the game window again"
  hidden Tpxwloginfrm || fail "F9 showed the login window while in game"
  ;;

saved)
  start_site --scenario boot --game-query "$sized_command"
  start_launcher
  wait_for 60 handed_over || fail "no hand-over"
  wait_for 30 size_is 1024x768 || fail "game window at $(game_geometry), expected 1024x768"
  saved_ok() { grep -q '^gw=1024' "$state" && grep -q '^gh=768' "$state"; }
  wait_for 5 saved_ok || fail "the size was not saved: $(cat "$state" 2>&1)"
  # Where the window lies as saved.
  on_saved_place() {
    local gx gy
    gx=$(sed -n 's/^gx=//p' "$state" | tr -d '\r')
    gy=$(sed -n 's/^gy=//p' "$state" | tr -d '\r')
    [[ "$(game_geometry)" == "1024x768+$gx+$gy" ]]
  }
  wait_for 10 on_saved_place || fail "game window at $(game_geometry), saved: $(cat "$state")"
  saved_geometry=$(game_geometry)
  IFS='x+' read -r _ _ sx sy <<<"$saved_geometry"
  stop "$launcher_pid"
  stop "$site_pid"
  # The next start: no command this time; the first show takes the saved place.
  start_site --scenario boot --game-query "x=1"
  start_launcher
  wait_for 60 handed_over 2 || fail "no hand-over at the second start"
  # The X server applies the move and the size as they come: wait for both.
  at_saved() { [ "$(game_geometry)" = "$saved_geometry" ]; }
  wait_for 10 at_saved ||
    fail "second start at $(game_geometry), saved $saved_geometry (gx=$sx gy=$sy)"
  ;;

keys)
  start_site --scenario boot
  start_launcher
  wait_for 60 handed_over || fail "no hand-over"
  wait_for 10 shown Tpxwgamefrm || fail "the game window is not shown"
  sleep 2
  xdotool type --delay 50 abc
  xdotool key --delay 50 BackSpace Left x Return Escape
  counted() { [ "$(curl -s --max-time 1 "$site/keycount")" = "$1" ]; }
  wait_for 5 counted 8 || fail "the page counted $(curl -s --max-time 1 "$site/keycount") keys of 8"
  ;;

maximise)
  start_site --scenario boot
  start_launcher
  wait_for 60 handed_over || fail "no hand-over"
  wait_for 10 shown Tpxwgamefrm || fail "the game window is not shown"
  sleep 1
  normal=$(game_geometry)
  IFS='x+' read -r _ _ x y <<<"$normal"
  xdotool mousemove $((x + 200)) $((y + 10)) click --repeat 2 --delay 80 1
  maximised() { [ "$(game_geometry)" = "1600x900+0+0" ]; }
  wait_for 5 maximised || fail "after a double-click the game window is at $(game_geometry)"
  # A pause, or the next clicks would count as a triple click.
  sleep 1
  xdotool mousemove 200 10 click --repeat 2 --delay 80 1
  restored() { [ "$(game_geometry)" = "$normal" ]; }
  wait_for 5 restored || fail "restored to $(game_geometry), was $normal"
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "PASS [$case_name]"
