#!/usr/bin/env bash
# The player's flows on a Linux desktop, played with the mouse and the keyboard
# as a player would, on a bare X server or under a real window manager
# (openbox), against the development site. Every check reads what the player
# sees (windows, their places and titles) or what the pages received. Usage:
#   desktop_e2e.sh <case> <bare|openbox> <launcher> <devsite> <scratch folder>
# Cases:
#   login     a click into the login page's account field and typing there reach the page;
#             Enter sends the form, whose game-boot address (with the typed account) is handed
#             over; a click into the game page's text box and typing there reach the game page
#   f9        F9 hides the game window and shows it again; the keyboard is back in the page
#   f5        F5 in game reloads the game page (its key count starts again)
#   maximise  four ways maximise the game window and restore it: a double-click on its title
#             bar, its maximise button, the game page's full-screen command and (under a window
#             manager) the manager's own maximise; each fills the screen with the page's view
#             and the title bar (its close button at the right end), and restores the place
#   resize    dragging the game window's corner makes it smaller, and the page's view with it
#   minimise  the window manager's minimise hides the game window; F9 (twice: the show/hide
#             toggle's first press hides) brings it back with the keyboard in the page (bare X
#             has no minimise: skipped)
#   quit      the game window's close button asks the quit question: Enter takes its default
#             (Cancel) and the launcher goes on; the second time Tab to OK and Enter end it
#   keys      one key press, one action: F5 at the login screen and in game, with the keyboard
#             in the page and on the window's frame, loads the page once; Enter in the cache
#             dialog clears once; Escape closes it; F12 after the word DEBUG opens the login
#             page once (a stand-in opener counts); F9 hides the game window once, shows it once
#   slowpage  a login page whose picture sends a byte a second, typed into at once: the page
#             counts as loaded, and 12 s later the field still holds what was typed and the
#             page was asked for once
#   busypage  20 s after the login page settled, a link the server answers with 503: its
#             page stays for the reload's delay from the error, then the login page comes again
#   windowlist  the window manager lists one window, off-list ones aside (the background,
#             helpers): at the login screen the login window, named with the application title;
#             in game the game window, named with its title (bare X lists nothing: skipped)
#   cache     the tray menu's cache command opens the cache dialog with the keyboard in its
#             box: YES typed at once, Enter presses its button, the cache is emptied
#   trickle   the update site announces a new build whose download sends a byte every 200 ms:
#             the check-update window comes up over the blocked login window, the download
#             fails as too slow under the speed floor (shortened for the run through
#             LAUNCHER_TRANSFER_LIMITS), the window goes and the player logs in
# The login case leaves screenshots of the login screen and the game window in the scratch
# folder; a failure leaves one, and the window tree.
set -uo pipefail

case_name=$1
desktop=$2
launcher=$(realpath "$3")
devsite=$(realpath "$4")
work=$(realpath -m "$5")
port=18090
site="http://127.0.0.1:${port}"

source "$(dirname "$0")/../../scripts/e2e-common.sh"
# The names the launcher's edition gives its files and windows (EDITION_LOG, ...).
eval "$("${EDITION_NAMES:?names the edition_names program of the launcher under test}")"
skip() { echo "SKIP [$case_name/$desktop]: $*"; exit 77; }
case "$case_name" in
minimise) [ "$desktop" = openbox ] || skip "no window manager to minimise a window" ;;
windowlist) [ "$desktop" = openbox ] || skip "no window manager to list windows" ;;
quit) [ "$EDITION_CLOSE_TO_HIDE" = 0 ] || skip "the close button hides the window in this edition" ;;
esac
# The game-boot address of the login page's form is launcher mode 5's.
[ "$EDITION_LAUNCHER_MODE" = 5 ] || skip "launcher mode $EDITION_LAUNCHER_MODE"
fresh_scratch_folder "$work"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
log="$TMPDIR/$EDITION_LOG"

trap stop_started EXIT

e2e_run=$case_name/$desktop e2e_report=report_screen
e2e_log_omit='^[0-9-]* [0-9:]* setwindowpos!'
ask_site() { curl -s --max-time 2 "$site/$1"; }
# "W H X Y" of a window's outer rectangle on the screen.
window_box() {
  local w=$1
  [ -n "$w" ] || return 1  # xwininfo would wait for a click on a window
  xwininfo -id "$w" 2>/dev/null | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /^  Width/ {w=$2} /^  Height/ {h=$2} END {if (w) print w, h, x, y}'
}
game_geometry() {
  local w box
  w=$(visible_window Tpxwgamefrm)
  [ -n "$w" ] && box=$(window_box "$w") && [ -n "$box" ] || return 1
  read -r gw gh gx gy <<<"$box"
  echo "${gw}x${gh}+${gx}+${gy}"
}
# The keyboard's window under the window manager: the focused X window is the
# form's. A bare X server gives the keys to the window under the pointer, so
# there only what the pages receive tells where the keys go.
focused_on() {
  [ "$desktop" = openbox ] || return 0
  local w
  w=$(visible_window "$1")
  [ -n "$w" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$w" ]
}

# Where a page's field is on the screen, as a player sees it: the page reports
# the field's centre in its view and the view's size (/where). The login view
# lies where the log's "back web window size" puts it in the login window; the
# game view fills the game window but for its frame, which is as wide at the
# sides as at the bottom.
login_field() { login_element username; }
login_element() {
  local report bx by x y lx ly
  report=$(ask_site "where?id=$1")
  [ -n "$report" ] || return 1
  read -r x y _ _ <<<"$report"
  IFS=, read -r bx by _ _ <<<"$(tr -d '\r' <"$log" | sed -n 's/.*back web window size://p' | sed -n 1p)"
  read -r _ _ lx ly <<<"$(window_box "$(visible_window Tpxwloginfrm)")"
  [ -n "${lx:-}" ] && [ -n "${bx:-}" ] || return 1
  echo $((lx + bx + x)) $((ly + by + y))
}
game_field() {
  local report x y vw vh gw gh gx gy side
  report=$(ask_site "where?id=keys")
  [ -n "$report" ] || return 1
  read -r x y vw vh <<<"$report"
  read -r gw gh gx gy <<<"$(window_box "$(visible_window Tpxwgamefrm)")"
  [ -n "${gw:-}" ] || return 1
  side=$(((gw - vw) / 2))
  echo $((gx + side + x)) $((gy + gh - side - vh + y))
}
# The window of a form class has kept its place and size for half a second:
# a window just shown may still be placed by the launcher or the window manager.
settled() {
  local before
  before=$(window_box "$(visible_window "$1")")
  sleep 0.5
  [ -n "$before" ] && [ "$(window_box "$(visible_window "$1")")" = "$before" ]
}
# The field's place on the screen has stayed the same for half a second: the
# page reports its field anew after its view was resized, which follows the
# window's own resize.
point=""
point_settled() {
  local before
  before=$($1) || return 1
  sleep 0.5
  point=$($1) || return 1
  [ "$point" = "$before" ]
}
# Clicks into a field once its page has reported where it is and its window
# and the field's place have settled.
click_into() {
  local form=Tpxwloginfrm
  [ "$1" = game_field ] && form=Tpxwgamefrm
  wait_for 20 "$1" >/dev/null || fail "the page did not report where its field is"
  wait_for 10 settled "$form" || fail "the window did not settle at one place"
  wait_for 10 point_settled "$1" || fail "the field did not settle at one place"
  # shellcheck disable=SC2086
  xdotool mousemove $point click 1
  # A player types once the caret is in the field.
  local field=username
  [ "$1" = game_field ] && field=keys
  field_focused() { [ "$(ask_site "where?id=focused")" = "$field" ]; }
  wait_for 5 field_focused ||
    fail "the click at $point did not put the keyboard into the page's field (the page reports" \
      "'$(ask_site "where?id=$field")', the window is at $(window_box "$(visible_window "$form")")," \
      "the pointer over $(xdotool getmouselocation 2>&1))"
  wait_for 5 focused_on "$form" || fail "the click did not give the window the keyboard"
}
key_count() { ask_site keycount; }
counted() { [ "$(key_count)" = "$1" ]; }
typed_account() { [ "$(ask_site typed)" = "$1" ]; }
handed_over() { logged -E '^[0-9-]+ [0-9:]+ fix login stop jumpurl:'; }
# The login page's field centre reported anew (a resize or a new page).
login_page_ready() { logged 'web window size:' && [ -n "$(ask_site "where?id=username")" ]; }

# ---- the desktop
display_up || fail "the X server did not come up"
wait_for 20 port_free "$port" || fail "port $port is in use by another program"
if [ "$desktop" = openbox ]; then
  wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | has 'window id'; }
  openbox --sm-disable >"$work/openbox.out" 2>&1 &
  pids+=($!)
  wait_for 10 wm_up || fail "openbox did not come up: $(cat "$work/openbox.out")"
fi
if [ "$case_name" = cache ] || [ "$case_name" = keys ]; then
  tray_up() { xwininfo -root -tree | has '"panel": ("panel" "trayer")'; }
  trayer --edge top --align left --widthtype pixel --width 40 --heighttype pixel --height 32 \
    --SetDockType false --transparent false >"$work/trayer.out" 2>&1 &
  pids+=($!)
  wait_for 30 tray_up || fail "the tray did not come up"
fi
# The login page sends the player on by itself, but where the player logs in.
site_options=(--scenario boot)
case "$case_name" in login | cache | keys | windowlist) site_options=() ;; esac
[ "$case_name" = slowpage ] && site_options=(--scenario slowpicture)
[ "$case_name" = busypage ] && site_options=(--scenario busylink)
launcher_options=(noupdate=1)
if [ "$case_name" = trickle ]; then
  # A new build announced, its download trickling; the update runs.
  mkdir -p "$work/site/download"
  head -c 300000 /dev/zero >"$work/site/download/launcher-new"
  printf '1.0.9.0|%s|1|%s/download/launcher-new?scenario=trickle&pause=200' \
    "$(crc32_of "$work/site/download/launcher-new")" "$site" >"$work/site/version.txt"
  site_options=(--root "$work/site")
  launcher_options=()
  # Under 1 KB/s for 2 s fails; the product's own limits are 30 s and 10 minutes.
  export LAUNCHER_TRANSFER_LIMITS=1024,2,60
fi
"$devsite" --port "$port" "${site_options[@]}" >"$work/devsite.out" 2>&1 &
pids+=($!)
wait_for 10 site_up || fail "the development site did not answer"

if [ "$case_name" = keys ]; then
  # The desktop's opener, as the launcher finds it on the search path, stands
  # in here by one that notes what it was asked to open.
  mkdir -p "$work/opener"
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/opened.txt"\n' "$work" >"$work/opener/xdg-open"
  chmod +x "$work/opener/xdg-open"
  export PATH="$work/opener:$PATH"
fi
cd "$work" || fail "no scratch folder"
"$launcher" "${launcher_options[@]}" >"$work/launcher.out" 2>&1 &
launcher_pid=$!
pids+=($launcher_pid)

# In game, with the keyboard in the game page's box (clicked into).
enter_game() {
  wait_for 60 handed_over || fail "no hand-over"
  wait_for 10 shown Tpxwgamefrm || fail "the game window is not shown"
  wait_for 10 hidden Tpxwloginfrm || fail "the login window is still shown"
  click_into game_field
}
# Keys typed now reach the game page: its count goes up by their number.
keys_reach_game_page() {
  local before
  before=$(key_count)
  xdotool type --delay 60 "$1"
  wait_for 15 counted $((before + ${#1})) ||
    fail "$2: the game page counted $(key_count) keys, expected $((before + ${#1}))"
}

case "$case_name" in
login)
  wait_for 60 login_page_ready || fail "the login page did not load"
  click_into login_field
  xdotool key ctrl+a
  xdotool type --delay 60 tester7
  wait_for 5 typed_account tester7 || fail "the login page received '$(ask_site typed)'"
  focused_on Tpxwloginfrm || fail "the keyboard is not in the login window"
  sleep 1
  import -window root "$work/login-screen.png" || fail "no screenshot"
  xdotool key Return
  wait_for 30 logged -E "fix login stop jumpurl:${site}/kestro_gameboot\.php\?username=tester7&" ||
    fail "the form's game-boot address with the typed account was not handed over"
  enter_game
  keys_reach_game_page abc "after the hand-over"
  focused_on Tpxwgamefrm || fail "the keyboard is not in the game window"
  import -window root "$work/game-window.png" || fail "no screenshot"
  ;;

windowlist)
  # The windows the manager lists for a taskbar, a pager and Alt-Tab, one line
  # each: "<class> <title>"; a window that asks to skip the taskbar is left out.
  listed() {
    local id
    for id in $(xprop -root _NET_CLIENT_LIST | sed 's/^[^#]*# //; s/,/ /g'); do
      xprop -id "$id" _NET_WM_STATE | has _NET_WM_STATE_SKIP_TASKBAR && continue
      printf '%s %s\n' "$(xprop -id "$id" WM_CLASS | sed 's/^[^"]*"\([^"]*\)".*/\1/')" \
        "$(xdotool getwindowname "$id")"
    done
  }
  lists() { [ "$(listed)" = "$1" ]; }
  skips_pager() { xprop -id "$(visible_window "$1")" _NET_WM_STATE | has _NET_WM_STATE_SKIP_PAGER; }
  wait_for 60 login_page_ready || fail "the login page did not load"
  shown TDLGBG || fail "the background window is not shown at the login screen"
  wait_for 10 lists "Tpxwloginfrm $EDITION_LAUNCHER_TITLE" ||
    fail "at the login screen the window list holds '$(listed)'"
  skips_pager TDLGBG || fail "the background window is on the pager"
  click_into login_field
  xdotool type --delay 60 tester7
  xdotool key Return
  enter_game
  game_title=$(xdotool getwindowname "$(visible_window Tpxwgamefrm)")
  [ -n "$game_title" ] || fail "the game window has no title"
  wait_for 10 lists "Tpxwgamefrm $game_title" || fail "in game the window list holds '$(listed)'"
  ;;

f9)
  enter_game
  keys_reach_game_page ab "in game"
  xdotool key F9
  wait_for 5 hidden Tpxwgamefrm || fail "F9 did not hide the game window"
  xdotool key F9
  wait_for 5 shown Tpxwgamefrm || fail "F9 did not show the game window again"
  hidden Tpxwloginfrm || fail "F9 showed the login window while in game"
  wait_for 5 focused_on Tpxwgamefrm || fail "the shown game window does not have the keyboard"
  keys_reach_game_page cd "after F9"
  ;;

f5)
  enter_game
  keys_reach_game_page abc "in game"
  # The page comes again: it reports its field anew, and its count starts
  # from nothing.
  ask_site "where?id=keys&clear=1" >/dev/null
  xdotool key F5
  click_into game_field
  xdotool type --delay 60 x
  wait_for 5 counted 1 || fail "after F5 the game page counted $(key_count), expected a new count of 1"
  ;;

maximise)
  enter_game
  normal=$(game_geometry)
  IFS='x+' read -r gw gh _ _ <<<"$normal"
  read -r _ _ view_w view_h <<<"$(ask_site "where?id=keys")"
  # The work area: the whole screen here (no panel). Maximised, the page's view
  # grows by what the window grew, and the title bar's buttons lie at the
  # window's right end: the close button's picture is drawn there.
  close_picture() {  # <x> <y>: the close button's pixels, as a text
    import -window root -crop "14x14+$(($1 - 7))+$(($2 - 7))" +repage txt:- 2>/dev/null | tail -n +2 |
      sed 's/^[^:]*: //'
  }
  read -r _ _ x y <<<"$(window_box "$(visible_window Tpxwgamefrm)")"
  closed_look=$(close_picture $((x + gw - 11)) $((y + 11)))
  maximised() {
    [ "$(game_geometry)" = "1600x900+0+0" ] &&
      [ "$(ask_site "where?id=keys" | cut -d' ' -f3-)" = "$((view_w + 1600 - gw)) $((view_h + 900 - gh))" ] &&
      [ "$(close_picture 1589 11)" = "$closed_look" ]
  }
  restored() {
    [ "$(game_geometry)" = "$normal" ] &&
      [ "$(ask_site "where?id=keys" | cut -d' ' -f3-)" = "$view_w $view_h" ]
  }
  # The restore button takes the maximise button's place, left of the close
  # button, at the maximised title bar's right end.
  restore_button() { xdotool mousemove 1571 11 click 1; }
  ways="title button page"
  [ "$desktop" = openbox ] && ways="$ways manager"
  for way in $ways; do
    read -r _ _ x y <<<"$(window_box "$(visible_window Tpxwgamefrm)")"
    w=$(visible_window Tpxwgamefrm)
    case $way in
    title) xdotool mousemove $((x + 200)) $((y + 10)) click --repeat 2 --delay 80 1 ;;
    button) xdotool mousemove $((x + gw - 29)) $((y + 11)) click 1 ;;
    page)
      read -r fx fy _ _ <<<"$(ask_site "where?id=full")"
      [ -n "${fx:-}" ] || fail "the game page did not report its full-screen button"
      xdotool mousemove $((x + (gw - view_w) / 2 + fx)) $((y + gh - (gw - view_w) / 2 - view_h + fy)) click 1
      ;;
    manager) wmctrl -i -r "$w" -b add,maximized_vert,maximized_horz ;;
    esac
    wait_for 5 maximised || fail "maximised by the $way: the game window is at $(game_geometry)," \
      "the page's view $(ask_site "where?id=keys" | cut -d' ' -f3-), the close button" \
      "$([ "$(close_picture 1589 11)" = "$closed_look" ] && echo at || echo not at) the right end"
    sleep 1  # or the next clicks would count as a triple click
    case $way in
    # A double-click far right on the wide title bar: only the maximised
    # layout has its title there.
    title) xdotool mousemove 1400 10 click --repeat 2 --delay 80 1 ;;
    button | page) restore_button ;;
    manager) wmctrl -i -r "$w" -b remove,maximized_vert,maximized_horz ;;
    esac
    wait_for 5 restored || fail "restored after the $way's maximise to $(game_geometry)" \
      "(the page's view $(ask_site "where?id=keys" | cut -d' ' -f3-)), was $normal ($view_w $view_h)"
    sleep 1
  done
  click_into game_field
  keys_reach_game_page ab "after maximise and restore"
  ;;

resize)
  enter_game
  IFS='x+' read -r w h x y <<<"$(game_geometry)"
  read -r _ _ view_w view_h <<<"$(ask_site "where?id=keys")"
  # The bottom-right corner dragged 200 pixels left and 150 up.
  xdotool mousemove $((x + w - 2)) $((y + h - 2)) mousedown 1
  for step in 1 2 3 4 5; do
    xdotool mousemove $((x + w - 2 - 40 * step)) $((y + h - 2 - 30 * step))
    sleep 0.1
  done
  xdotool mouseup 1
  smaller() { [ "$(game_geometry)" = "$((w - 200))x$((h - 150))+$x+$y" ]; }
  wait_for 5 smaller || fail "dragged to $((w - 200))x$((h - 150)), the game window is $(game_geometry)"
  # The page's view follows the window.
  view_follows() { [ "$(ask_site "where?id=keys" | cut -d' ' -f3-)" = "$((view_w - 200)) $((view_h - 150))" ]; }
  wait_for 5 view_follows || fail "the page's view is $(ask_site "where?id=keys"), was $view_w $view_h"
  keys_reach_game_page ab "after the resize"
  ;;

minimise)
  enter_game
  xdotool windowminimize "$(visible_window Tpxwgamefrm)"
  wait_for 5 hidden Tpxwgamefrm || fail "the window manager's minimise left the game window up"
  alive || fail "the launcher ended"
  # The show/hide toggle does not look at what is on the screen: the first F9
  # after the minimise hides, the second shows.
  xdotool key --delay 300 F9 F9
  wait_for 5 shown Tpxwgamefrm || fail "F9 did not bring the minimised game window back"
  wait_for 5 focused_on Tpxwgamefrm || fail "the game window came back without the keyboard"
  keys_reach_game_page ab "after minimise and F9"
  ;;

quit)
  enter_game
  close_button() {
    read -r gw _ gx gy <<<"$(window_box "$(visible_window Tpxwgamefrm)")"
    xdotool mousemove $((gx + gw - 11)) $((gy + 11)) click 1
  }
  # On bare X the keyboard follows the pointer: the player's hand is on the box.
  point_at_question() {
    local box
    box=$(xdotool search --onlyvisible --name '^提示$' | sed -n 1p)
    [ "$desktop" = bare ] && eval "$(xdotool getwindowgeometry --shell "$box")" &&
      xdotool mousemove $((X + WIDTH / 2)) $((Y + 10))
    return 0
  }
  close_button
  wait_for 10 question_up || fail "the close button asked no quit question"
  point_at_question
  xdotool key Return
  wait_for 10 eval '! question_up' || fail "Enter did not answer the question"
  sleep 1
  alive || fail "Enter (the default, Cancel) ended the launcher"
  shown Tpxwgamefrm || fail "Cancel hid the game window"
  close_button
  wait_for 10 question_up || fail "no quit question the second time"
  point_at_question
  xdotool key Tab Return
  wait_for 15 ended || fail "Tab and Enter (OK) did not end the launcher"
  wait "$launcher_pid"
  code=$?
  [ "$code" -eq 0 ] || fail "exit code $code"
  ;;

keys)
  requests() { ask_site "requests?path=$1"; }
  asked() { [ "$(requests "$1")" = "$2" ]; }
  asked_at_least() { [ "$(requests "$1")" -ge "$2" ]; }
  # press_once <key> <path> <where>: one press loads the page at the path once.
  press_once() {
    local before
    before=$(requests "$2")
    xdotool key "$1"
    wait_for 10 asked_at_least "$2" $((before + 1)) || fail "$1 $3 did not load $2"
    sleep 2  # a second action would come at once
    asked "$2" $((before + 1)) || fail "one $1 press $3 loaded $2 $(($(requests "$2") - before)) times"
  }
  lines_of() { [ -f "$log" ] && tr -d '\r' <"$log" | grep -c -- "$1"; }
  # At the login screen, the keyboard in the login page, then on its frame.
  wait_for 60 login_page_ready || fail "the login page did not load"
  click_into login_field
  # The page comes again: it reports its field anew.
  ask_site "where?id=username&clear=1" >/dev/null
  press_once F5 /mini/login.html "in the login page"
  wait_for 20 login_page_ready || fail "the login page did not come again"
  wait_for 10 settled Tpxwloginfrm || fail "the login window did not settle"
  read -r _ _ lx ly <<<"$(window_box "$(visible_window Tpxwloginfrm)")"
  IFS=, read -r bx by _ _ <<<"$(tr -d '\r' <"$log" | sed -n 's/.*back web window size://p' | sed -n 1p)"
  xdotool mousemove $((lx + bx + 100)) $((ly + by - 12)) click 1
  press_once F5 /mini/login.html "on the login window's frame"
  [ "$(lines_of 'F5 reload login_url!!!')" = 2 ] || fail "two F5 presses: $(lines_of 'F5 reload login_url!!!') reloads"
  # The cache dialog: Enter presses its button once; the word DEBUG arms F12,
  # which opens the login page once; Escape closes the dialog.
  open_cache_dialog() {
    wait_for 15 tray_icon_embedded || fail "the tray icon is not in the tray"
    xdotool mousemove 17 16 click 3
    wait_for 15 popup_menu_up || fail "the tray menu did not open"
    xdotool key --delay 100 Down Down Down Return
    wait_for 10 shown Tclearfrm || fail "the cache command showed no dialog"
    wait_for 5 focused_on Tclearfrm || fail "the cache dialog does not have the keyboard"
    sleep 0.5
  }
  open_cache_dialog
  xdotool type --delay 80 YES
  xdotool key Return
  wait_for 15 logged "clear cache script: " || fail "YES and Enter did not clear the cache"
  sleep 2
  [ "$(lines_of 'clear cache script: ')" = 1 ] || fail "one Enter cleared the cache $(lines_of 'clear cache script: ') times"
  shown Tclearfrm && xdotool key Escape
  wait_for 5 hidden Tclearfrm || fail "Escape did not close the cache dialog"
  open_cache_dialog
  xdotool type --delay 80 DEBUG
  xdotool key Escape
  wait_for 5 hidden Tclearfrm || fail "Escape did not close the cache dialog"
  wait_for 5 focused_on Tpxwloginfrm || fail "the login window did not take the keyboard back"
  xdotool mousemove $((lx + bx + 100)) $((ly + by - 12))
  xdotool key F12
  opened() { [ -f "$work/opened.txt" ]; }
  wait_for 10 opened || fail "F12 after DEBUG opened nothing"
  sleep 2
  [ "$(wc -l <"$work/opened.txt")" = 1 ] || fail "one F12 press opened: $(cat "$work/opened.txt")"
  has -F "${site}/mini/login.html" <"$work/opened.txt" || fail "F12 opened $(cat "$work/opened.txt")"
  # In game, the keyboard in the game page, then on the title bar.
  click_into login_field
  xdotool key ctrl+a
  xdotool type --delay 60 tester7
  xdotool key Return
  enter_game
  press_once F5 /kestro_gameboot.php "in the game page"
  read -r _ _ gx gy <<<"$(window_box "$(visible_window Tpxwgamefrm)")"
  xdotool mousemove $((gx + 200)) $((gy + 10)) click 1
  press_once F5 /kestro_gameboot.php "on the game window's title bar"
  # One F9 hides the game window and it stays hidden; one shows it again.
  xdotool key F9
  wait_for 5 hidden Tpxwgamefrm || fail "F9 did not hide the game window"
  sleep 1
  hidden Tpxwgamefrm || fail "one F9 press hid the game window and showed it again"
  xdotool key F9
  wait_for 5 shown Tpxwgamefrm || fail "F9 did not show the game window again"
  sleep 1
  shown Tpxwgamefrm || fail "one F9 press showed the game window and hid it again"
  ;;

slowpage)
  # The page's picture sends a byte a second for a minute: the page's own
  # document has arrived long before, and the monitor counts it.
  wait_for 20 login_page_ready || fail "the login page did not show its field"
  click_into login_field
  xdotool key ctrl+a
  xdotool type --delay 60 slowtyper
  wait_for 5 typed_account slowtyper || fail "the login page received '$(ask_site typed)'"
  wait_for 10 logged 'timer check login DownloadComplete set load ok' ||
    fail "the page whose picture trickles never counted as loaded"
  sleep 10  # the monitor's deadlines (4 s, 5 s ...) are long past
  # The field still holds what was typed: one more letter makes the page
  # report the whole account.
  xdotool type --delay 60 X
  wait_for 5 typed_account slowtyperX ||
    fail "the typed account was lost: the page now holds '$(ask_site typed)' (the keyboard" \
      "is in '$(ask_site "where?id=focused")')"
  [ "$(ask_site "requests?path=/mini/login.html")" = 1 ] ||
    fail "the login page was asked for $(ask_site "requests?path=/mini/login.html") times"
  ! logged 'timer check login do:Refresh' || fail "the monitor reloaded the page"
  ;;

busypage)
  # Long after the page settled, the player follows a link the server is
  # too busy to answer: its page is shown for the reload's delay, counted from
  # the error, and then the login page comes again.
  wait_for 20 login_page_ready || fail "the login page did not load"
  wait_for 10 logged 'timer check stop' || fail "the login page did not settle"
  sleep 20  # far past the reload's delay (4 s) counted from the page's load
  wait_for 5 settled Tpxwloginfrm || fail "the login window did not settle"
  read -r x y <<<"$(login_element busy)" || fail "the page did not report its busy link"
  xdotool mousemove "$x" "$y" click 1
  busy_asked() { [ "$(ask_site "requests?path=/busy.html")" -ge 1 ]; }
  wait_for 10 busy_asked || fail "the click on the link asked nothing of the site"
  wait_for 5 logged -E 'login url\(.*/busy\.html\) error:503' || fail "the busy answer was not seen"
  sleep 3
  [ "$(ask_site "requests?path=/mini/login.html")" = 1 ] ||
    fail "the login page was asked for again within 3 s of the error"
  ! logged 'timer check login do:Refresh' || fail "the busy page was reloaded at once"
  reloaded() { [ "$(ask_site "requests?path=/mini/login.html")" = 2 ]; }
  wait_for 10 reloaded || fail "the login page did not come again after the delay"
  logged 'timer check login do:Refresh' || fail "no reload in the log"
  [ "$(ask_site "requests?path=/busy.html")" = 1 ] || fail "the busy page was asked for again"
  ;;

cache)
  wait_for 60 logged 'web window size:' || fail "the login page did not load"
  wait_for 15 tray_icon_embedded || fail "the tray icon is not in the tray"
  xdotool mousemove 17 16 click 3
  wait_for 15 popup_menu_up || fail "the tray menu did not open; the program's windows:" \
    "$(for w in $(xdotool search --onlyvisible --classname '^launcher$'); do
      xwininfo -id "$w" | sed -n 's/^xwininfo: //p'; xprop -id "$w" _NET_WM_WINDOW_TYPE; done)"
  xdotool key --delay 100 Down Down Down Return
  wait_for 10 shown Tclearfrm || fail "the cache command showed no dialog"
  wait_for 5 focused_on Tclearfrm || fail "the cache dialog does not have the keyboard"
  if [ "$desktop" = openbox ]; then
    # A dialog's frame: the window manager moves and closes it, and offers
    # neither maximise nor resize.
    actions=$(xprop -id "$(visible_window Tclearfrm)" _NET_WM_ALLOWED_ACTIONS)
    has -F _NET_WM_ACTION_CLOSE <<<"$actions" || fail "the cache dialog cannot be closed: $actions"
    ! has -E '_NET_WM_ACTION_(MAXIMIZE|RESIZE)' <<<"$actions" ||
      fail "the cache dialog has a window's commands: $actions"
  fi
  # No click: the keyboard is in the box already; Enter presses the button.
  xdotool type --delay 80 YES
  xdotool key Return
  wait_for 15 logged "clear cache script: " || fail "YES and Enter did not clear the cache"
  ;;

trickle)
  wait_for 30 logged -E '开始下载:.*scenario=trickle' || fail "the download did not begin"
  wait_for 10 shown Tcheckupdate || fail "the check-update window did not come up"
  logged 'transfer limits from LAUNCHER_TRANSFER_LIMITS:1024,2,60' || fail "the limits were not taken"
  # The floor ends it within seconds; the byte-a-time download would take 17 hours.
  wait_for 20 logged '版本更新结果:-1:版本检查异常:Operation too slow' ||
    fail "the trickling download did not fail as too slow"
  wait_for 5 hidden Tcheckupdate || fail "the check-update window stayed up"
  wait_for 60 login_page_ready || fail "the login page did not load"
  click_into login_field
  xdotool key ctrl+a
  xdotool type --delay 60 player9
  wait_for 5 typed_account player9 || fail "the login page received '$(ask_site typed)'"
  alive || fail "the launcher ended"
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "PASS [$case_name/$desktop]"
