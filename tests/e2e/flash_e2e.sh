#!/usr/bin/env bash
# End-to-end checks of the Flash content of the launcher's pages on Linux
# (Ruffle, loaded by the launcher), played as a player plays: the development
# site's game page embeds its movie with a plain <embed>, and the test reads
# the screen. Usage:
#   flash_e2e.sh <case> <bare|openbox> <launcher> <devsite> <scratch folder>
# Cases:
#   plays     after the hand-over the game window shows the movie's stage, which plays without
#             a click (its bar stands elsewhere at a later moment); a click into the stage and
#             the keys R and G reach the movie (its square turns blue, then green); the Flash
#             check page sees the Flash version Ruffle presents, judges it new enough and
#             asks no question
#   without   the same launcher without Ruffle's files beside it: no stage is drawn, the
#             check page sees no Flash plug-in and asks nothing, the game page still works
# The run is under the C locale, where the views must still get a valid language.
set -uo pipefail

case_name=$1
desktop=$2
launcher=$3
devsite=$4
work=$5
port=18090
site="http://127.0.0.1:${port}"

source "$(dirname "$0")/../../scripts/e2e-common.sh"
eval "$("${EDITION_NAMES:?names the edition_names program of the launcher under test}")"
skip() {
  echo "SKIP [$case_name/$desktop]: $*"
  exit 77
}
# The game-boot address of the login page is launcher mode 5's.
[ "$EDITION_LAUNCHER_MODE" = 5 ] || skip "launcher mode $EDITION_LAUNCHER_MODE"
ruffle_folder="$(dirname "$launcher")/ruffle"
if [ "$case_name" = plays ] && [ ! -f "$ruffle_folder/ruffle.js" ]; then
  echo "FAIL [$case_name/$desktop]: no Ruffle beside the launcher ($ruffle_folder):" \
    "run bash scripts/ruffle.sh, then configure and build again" >&2
  exit 1
fi
fresh_scratch_folder "$work"
export LANG=C LC_ALL=C LANGUAGE=
log="$TMPDIR/$EDITION_LOG"
shot="$work/screen.png"

trap stop_started EXIT

e2e_run="$case_name/$desktop" e2e_report=report_screen e2e_log_omit='setwindowpos!'

ask_site() { curl -s --max-time 2 "$site/$1"; }

# The movie's colours (devsite/make_test_movie.py).
stage_colour='#1E5F74'
bar_colour='#FFC81E'
blue_colour='#2850F0'
green_colour='#20D040'
take_shot() { import -window root "$shot" 2>/dev/null; }
# The last shot with the pixels of one colour white and all others black.
only() {
  local colour=$1
  shift
  convert "$shot" -alpha off -fill black -opaque white -fill white -opaque "$colour" \
    -fill black +opaque white "$@" 2>/dev/null
}
# "W H X Y" of the box around the pixels of a colour in the last shot.
box_of() { only "$1" -trim -format '%w %h %X %Y' info: | tr -d '+'; }
pixels_of() { only "$1" -format '%[fx:round(mean*w*h)]' info:; }
# The stage: 400x300 in the page (a row may fall to the page's rounding).
stage=""
stage_shown() {
  take_shot
  local w h x y
  read -r w h x y <<<"$(box_of "$stage_colour")"
  [ "${w:-0}" -ge 398 ] && [ "${w:-0}" -le 401 ] && [ "${h:-0}" -ge 298 ] && [ "${h:-0}" -le 301 ] &&
    [ "$(pixels_of "$stage_colour")" -gt 60000 ] || return 1
  stage="$w $h $x $y"
}
bar_at() { take_shot && box_of "$bar_colour"; }
bar_moved() { local now; now=$(bar_at) && [ -n "$now" ] && [ "$now" != "$1" ]; }
# The square is 120x120 in the movie.
square_is() { take_shot && [ "$(pixels_of "$1")" -ge 12000 ]; }
flash_seen() { [ -n "$(ask_site checkflashver/seen)" ]; }

display_up || fail "the X server did not come up"
wait_for 20 port_free "$port" || fail "port $port is in use by another program"
if [ "$desktop" = openbox ]; then
  wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | has 'window id'; }
  openbox --sm-disable >"$work/openbox.out" 2>&1 &
  pids+=($!)
  wait_for 10 wm_up || fail "openbox did not come up: $(cat "$work/openbox.out")"
fi
"$devsite" --port "$port" --scenario boot >>"$work/devsite.out" 2>&1 &
pids+=($!)
wait_for 10 site_up || fail "the development site did not answer"

program=$launcher
if [ "$case_name" = without ]; then
  # The same program in a folder of its own: no Ruffle beside it.
  mkdir -p "$work/app"
  cp "$launcher" "$work/app/launcher"
  program="$work/app/launcher"
fi
"$program" noupdate=1 >>"$work/launcher.out" 2>&1 &
pids+=($!)
wait_for 60 logged 'fix login stop jumpurl:' || fail "no hand-over to the game window"
wait_for 20 shown Tpxwgamefrm || fail "the game window is not shown"
wait_for 30 flash_seen || fail "the Flash check page reported nothing"

case "$case_name" in
plays)
  wait_for 60 stage_shown ||
    fail "no stage of the movie on the screen (box of its colour: '$(box_of "$stage_colour")')"
  # Plays without a click: the bar stands elsewhere a moment later.
  first=$(bar_at)
  [ -n "$first" ] || fail "the movie's bar is not drawn"
  wait_for 10 bar_moved "$first" || fail "the movie does not play: its bar stays at $first"
  square_is '#909090' || fail "the movie's square is not grey before a key"
  # A player clicks into the game and presses keys.
  read -r w h x y <<<"$stage"
  xdotool mousemove $((x + w / 2)) $((y + h - 20)) click 1
  xdotool type --delay 80 r
  wait_for 10 square_is "$blue_colour" || fail "the key R did not reach the movie"
  xdotool type --delay 80 g
  wait_for 10 square_is "$green_colour" || fail "the key G did not reach the movie"
  cp "$shot" "$work/game-window-flash.png"
  # The check page sees the Flash Player version Ruffle presents and is content.
  [ "$(ask_site checkflashver/seen)" = "plugin:Shockwave Flash 32.0 r0" ] ||
    fail "the check page saw '$(ask_site checkflashver/seen)'"
  ;;
without)
  [ "$(ask_site checkflashver/seen)" = "plugin:" ] ||
    fail "without Ruffle the check page saw '$(ask_site checkflashver/seen)'"
  # The game page is there and drawn (its card's golden border), but no stage.
  page_up() { [ -n "$(ask_site "where?id=keys")" ]; }
  wait_for 20 page_up || fail "the game page did not load"
  page_drawn() { take_shot && [ "$(pixels_of '#CEA962')" -gt 500 ]; }
  wait_for 20 page_drawn || fail "the game page is not drawn"
  [ "$(pixels_of "$stage_colour")" -lt 1000 ] || fail "a stage was drawn without Ruffle"
  ;;
*) fail "unknown case" ;;
esac
# The check asked nothing: the check browser never left its page for the
# download, and no question is up.
logged -E 'checkflashver url:.*download' && fail "the Flash check sent the player to the download"
echo "PASS [$case_name/$desktop]"
