#!/usr/bin/env bash
# End-to-end run of launcher.exe under Wine: a settings file whose login page
# is a game-boot address hands over at once; the game window is shown with its
# zone title and the launcher's taskbar button while the login and background
# windows stay hidden; a double-click on its title bar maximises it, another
# restores it to its place, which is the place saved.
# Run it under a display with the Wine environment set up:
#   source scripts/wine-env.sh <scratch>
#   xvfb-run -a -s "-screen 0 1400x900x24" bash scripts/wine-game-e2e.sh <build dir> <scratch> \
#     [devsite program]
# The launcher is copied into the scratch folder, so that its settings file
# lies beside it and nowhere else. Pages never render under Wine; the
# browser's navigation events do.
set -euo pipefail
BIN="$1/bin"
WORK="$2"
DEVSITE="${3:-}"
LOG="$WINEPREFIX/drive_c/users/$(whoami)/Temp/aa_updateself_orvuzqx_log.txt"
source "$(dirname "$0")/e2e-common.sh"
source "$(dirname "$0")/wine-probe.sh"
e2e_run="game e2e"

PARAM="$WINEPREFIX/drive_c/users/$(whoami)/Temp/aa_updateself_orvuzqx_param.ini"
rm -f "$LOG" "$PARAM"  # no place saved by an earlier run
mkdir -p "$WORK"
cp "$BIN/launcher.exe" "$WORK/launcher.exe"
boot="http://127.0.0.1:18090/kestro_gameboot.php?zoneid=12&pid=orvu&qid=1001"
printf '[setup]\r\npmver=201406101653\r\npm=%s\r\n' "$boot" >"$WORK/orvu_pm_config.ini"

if [ -n "$DEVSITE" ] && [ -x "$DEVSITE" ]; then
  "$DEVSITE" --port 18090 >/dev/null 2>&1 &
  devsite=$!
  trap 'kill "$devsite" 2>/dev/null || true' EXIT
fi
wine "$WORK/launcher.exe" "noupdate=1" 2>"$LAUNCHER_ERR" &
launcher=$!

wait_log "fix login stop jumpurl:${boot}&exeparam_showlogin=5&g_ad_pm_id="
game=$(probe wait Tpxwgamefrm 20000) || fail "game window: $game"
echo "game e2e: $game"
titled() { [ "$(probe title Tpxwgamefrm)" = "$1" ]; }
wait_for 10 titled "orvu-Saltmere-12区" || fail "game window titled '$(probe title Tpxwgamefrm)'"
# Hidden, and still hidden once the first show has completed.
sleep 2
for class in Tpxwloginfrm TDLGBG; do
  state=$(probe wait "$class" 0) && fail "still shown: $state"
  case "$state" in *"visible=0"*) ;; *) fail "$class: $state" ;; esac
done

# The launcher's one taskbar button is there for the game window at once.
button=$(probe wait LauncherApplication 0) || fail "no taskbar button: $button"

# The title bar's double-click maximises; the next restores to the place it
# had, and that place is what the window saves.
rect=${game##*rect=}
IFS=, read -r gx gy gw gh <<<"$rect"
placed() { probe wait Tpxwgamefrm 0 | grep -q "rect=$1\$"; }
read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
xdotool mousemove $((gx + 300)) $((gy + 10)) click --repeat 2 --delay 80 1
wait_for 10 placed "0,0,$sw,$sh" || fail "not maximised: $(probe wait Tpxwgamefrm 0)"
xdotool mousemove 300 10 click --repeat 2 --delay 80 1
wait_for 10 placed "$gx,$gy,$gw,$gh" || fail "restored elsewhere: $(probe wait Tpxwgamefrm 0)"
saved() { tr -d '\r' <"$PARAM" | grep -qx "gx=$gx" && tr -d '\r' <"$PARAM" | grep -qx "gy=$gy"; }
wait_for 10 saved || fail "saved place: $(tr -d '\r' <"$PARAM" | tr '\n' ' ')"
echo "game e2e: maximised and restored to $gx,$gy"

close_window Tpxwgamefrm || fail "could not close the game window"
for _ in $(seq 200); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.1; done
kill -0 "$launcher" 2>/dev/null && fail "launcher still running after the game window closed"
wait "$launcher" || fail "launcher exit code $?"
echo "game e2e: ok"
