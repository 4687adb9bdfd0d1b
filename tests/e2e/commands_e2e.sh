#!/usr/bin/env bash
# End-to-end checks of the player's commands on Linux: the launcher against the
# development site inside an X server (xvfb-run), with trayer as the system tray
# that hosts the launcher's tray icon. Usage:
#   commands_e2e.sh <case> <launcher> <devsite> <scratch folder>
# Cases:
#   tray   the tray menu's reload loads the login page again; the icon's double-click hides
#          the login screen and the menu's show/hide brings it back; the quit question
#          answered Cancel keeps the launcher, answered OK ends it through its exit steps
#   cache  the tray menu's cache command shows the cache dialog; YES with both boxes ticked
#          empties the browser's cache, runs the cache script, which deletes the Flash
#          plug-in's stored objects and itself; SRC writes the login page's source; SIGTERM
#          while the dialog is up ends the launcher through its exit steps
# Screenshots of the quit question and of the cache dialog are left in the scratch folder.
# Everything runs in the scratch folder (TMPDIR, HOME, the current folder); each step is
# bounded in time and every process started here is stopped on the way out.
set -uo pipefail

case_name=$1
launcher=$(realpath "$2")
devsite=$(realpath "$3")
work=$(realpath -m "$4")
port=18090
site="http://127.0.0.1:${port}"

source "$(dirname "$0")/../../scripts/e2e-common.sh"
# The names the launcher's edition gives its files and windows (EDITION_LOG, ...).
eval "$("${EDITION_NAMES:?names the edition_names program of the launcher under test}")"
fresh_scratch_folder "$work"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
log="$TMPDIR/$EDITION_LOG"

trap stop_started EXIT

e2e_run=$case_name e2e_report=report_screen
# The login browser has been put in its place (each navigation logs it).
page_placed() { logged -E '^[0-9-]+ [0-9:]+ web window size:'; }
visible() { xdotool search --onlyvisible --class "^$1\$" >/dev/null 2>&1; }
hidden() { ! visible "$1"; }

# The tray sits in the top left corner; the launcher's icon fills it.
tray_up() { xwininfo -root -tree | has '"panel": ("panel" "trayer")'; }
icon_embedded() { tray_icon_embedded; }
# The tray menu's items, top to bottom: reload, show/hide, cache, HOSTS, quit.
menu_item() {
  xdotool mousemove 17 16 click 3
  wait_for 5 popup_menu_up || fail "the tray menu did not open"
  xdotool key --delay 100 $(printf 'Down %.0s' $(seq "$1")) Return
}
double_click_icon() { xdotool mousemove 17 16 click --repeat 2 --delay 80 1; }

wait_for 20 port_free "$port" || fail "port $port is in use by another program"
trayer --edge top --align left --widthtype pixel --width 40 --heighttype pixel --height 32 \
  --SetDockType false --transparent false >"$work/trayer.out" 2>&1 &
pids+=($!)
wait_for 10 tray_up || fail "the tray did not come up"
"$devsite" --port "$port" >"$work/devsite.out" 2>&1 &
pids+=($!)
wait_for 10 site_up mini/login.html? || fail "the development site did not answer"

# The Flash plug-in's stored objects, which the cache script is to delete.
sol_folder="$HOME/.macromedia/Flash_Player/#SharedObjects/X/127.0.0.1"
mkdir -p "$sol_folder"
echo x >"$sol_folder/game.sol"
echo x >"$sol_folder/settings.txt"

cd "$work" || fail "no scratch folder"
"$launcher" noupdate=1 >"$work/launcher.out" 2>&1 &
launcher_pid=$!
pids+=($launcher_pid)
wait_for 60 page_placed || fail "the login page did not finish loading"
wait_for 10 icon_embedded || fail "the tray icon is not in the tray"

case "$case_name" in
tray)
  loads=$(logged_times "LoginWeb:${site}/mini/login.html?")
  menu_item 1
  wait_for 10 logged "F5 reload login_url!!!" || fail "the menu's reload did not reload"
  reloaded() { [ "$(logged_times "LoginWeb:${site}/mini/login.html?")" -gt "$loads" ]; }
  wait_for 10 reloaded || fail "the login page was not loaded again"

  double_click_icon
  wait_for 10 hidden Tpxwloginfrm || fail "the double-click did not hide the login window"
  wait_for 5 hidden TDLGBG || fail "the double-click did not hide the background"
  alive || fail "the launcher ended"
  menu_item 2
  wait_for 10 visible Tpxwloginfrm || fail "show/hide did not show the login window"
  wait_for 5 visible TDLGBG || fail "show/hide did not show the background"

  # The quit question: Cancel (its default button) keeps everything.
  menu_item 5
  wait_for 10 question_up || fail "no quit question"
  sleep 0.5
  # In front of the login window, which is kept above the rest.
  on_top() { xwininfo -root -tree | awk '/^     0x/ && !n++' | has -F '"提示"'; }
  wait_for 5 on_top || fail "the quit question is not in front: $(xwininfo -root -tree | grep -E '^     0x' | head -3)"
  import -window root -crop "$(geometry_of TDLGBG)" "$work/quit-question.png" || fail "no screenshot"
  box=$(xdotool search --onlyvisible --name '^提示$' | sed -n 1p)
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + 10)) key Return
  wait_for 10 eval '! question_up' || fail "the question did not go"
  sleep 1
  alive || fail "Cancel ended the launcher"
  visible Tpxwloginfrm || fail "Cancel hid the login window"

  # OK ends the message loop; the exit steps run and the code is 0.
  menu_item 5
  wait_for 10 question_up || fail "no quit question the second time"
  box=$(xdotool search --onlyvisible --name '^提示$' | sed -n 1p)
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + 10)) key alt+o
  wait_for 15 ended || fail "OK did not end the launcher"
  wait "$launcher_pid"
  code=$?
  [ "$code" -eq 0 ] || fail "exit code $code"
  [ -z "$(geometry_of TDLGBG)" ] || fail "the background window outlived the process"
  ;;

cache)
  menu_item 3
  wait_for 10 visible Tclearfrm || fail "the cache command showed no dialog"
  IFS='x+' read -r _ _ x y <<<"$(geometry_of Tclearfrm)"
  # Tick the browser box (the Flash box is ticked already), then type YES.
  xdotool mousemove $((x + 30)) $((y + 24)) click 1
  xdotool mousemove $((x + 80)) $((y + 121)) click 1
  xdotool type --delay 80 YES
  sleep 0.5
  xdotool mousemove $((x + 224)) $((y + 127)) click 1
  wait_for 15 logged "clear cache script: " || fail "the clear button wrote no script"
  # The login page's site is in WebKit's website data by now.
  cache_emptied() { [ -f "$log" ] && grep -qE 'API清理浏览器缓存:[1-9]' "$log"; }
  wait_for 10 cache_emptied || fail "the URL cache was not emptied"
  wait_for 10 logged "清理flash缓存" || fail "no Flash step"
  wait_for 10 logged "清理dns缓存" || fail "no DNS step"
  script=$(grep -m1 -F "clear cache script: " "$log" | tr -d '\r' | sed 's/^.*clear cache script: //')
  case "$script" in "$TMPDIR"/aa_*_kestro_clear_cache.sh) ;; *) fail "script at $script" ;; esac
  gone() { [ ! -e "$script" ]; }
  wait_for 15 gone || fail "the cache script did not delete itself"
  [ ! -e "$sol_folder/game.sol" ] || fail "the Flash plug-in's stored object is still there"
  [ -e "$sol_folder/settings.txt" ] || fail "the script deleted more than *.sol"
  sleep 0.5
  import -window root -crop "$(geometry_of Tclearfrm)" "$work/cache-dialog.png" || fail "no screenshot"

  # SRC saves the login page's source in the current folder, as UTF-8.
  xdotool mousemove $((x + 80)) $((y + 121)) click 1
  xdotool type --delay 80 src
  saved() { [ -s "$work/loginsrcsave.html" ]; }
  wait_for 15 saved || fail "SRC wrote no loginsrcsave.html"
  grep -q '盐泽 · 登录' "$work/loginsrcsave.html" || fail "not the login page: $(head -c 200 "$work/loginsrcsave.html")"
  [ "$(head -c 3 "$work/loginsrcsave.html" | od -An -tx1 | tr -d ' ')" != efbbbf ] ||
    fail "the source starts with a byte-order mark"
  [ ! -e "$work/gamesrcsave.html" ] || fail "a game page source at the login screen"

  # The end of the run ends the modal dialog; the exit steps still run.
  kill -TERM "$launcher_pid"
  wait_for 15 ended || fail "the launcher did not end within 15 s of SIGTERM"
  wait "$launcher_pid"
  code=$?
  [ "$code" -eq 0 ] || fail "exit code $code"
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "PASS [$case_name]"
