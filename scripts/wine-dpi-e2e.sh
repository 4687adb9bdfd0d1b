#!/usr/bin/env bash
# End-to-end run of launcher.exe under Wine at 96, 120, 144 and 192 DPI
# (HKCU\Control Panel\Desktop\LogPixels: 100, 125, 150 and 200 %): in the
# login window, the cache dialog, the check-update window and the game
# window every label, button, check box and edit's text, measured with the
# control's own font, fits the control, and each window's size is its size
# at 96 DPI times the scale. At 144 DPI it takes screenshots of the login
# screen, the cache dialog and the game window (after the hand-over of a
# settings file whose login page is a game-boot address).
# Run it under a display large enough for the login screen at 200 % with the
# Wine environment set up:
#   source scripts/wine-env.sh <scratch>
#   xvfb-run -a -s "-screen 0 2560x1600x24" bash scripts/wine-dpi-e2e.sh <build dir> \
#     <devsite program> <scratch folder> [screenshot folder]
set -euo pipefail
BIN="$1/bin"
DEVSITE="$2"
WORK="$3"
SHOTS="${4:-}"
LOG="$WINEPREFIX/drive_c/users/$(whoami)/Temp/aa_updateself_orvuzqx_log.txt"
WINDOWS="Tpxwloginfrm Tclearfrm Tcheckupdate Tpxwgamefrm"
source "$(dirname "$0")/e2e-common.sh"
source "$(dirname "$0")/wine-probe.sh"
e2e_run="dpi"
say() { echo "dpi: $*"; }
retry() {  # a probe that Wine itself failed to start is tried again
  for _ in $(seq 10); do "$@" && return 0; sleep 0.5; done
  return 1
}

# A fresh wineserver takes the display scale from the registry.
at_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
# The width and height of a window's state line.
size_of() {  # <state line>
  local rect=${1##*rect=}
  IFS=, read -r _ _ w h <<<"$rect"
  echo "$w $h"
}
# Ends the launcher through its background window.
stop_launcher() {  # <pid>
  close_window TDLGBG || close_window Tpxwgamefrm || fail "could not close the launcher"
  for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && fail "launcher still running after close"
  wait "$1" || fail "launcher exit code $?"
}

# Chinese text as a player's system shows it: the prefix links the GUI
# fonts (and the layout's 宋体) to the machine's CJK font, when it has one.
cjk=$(fc-list ':lang=zh' -f '%{file}\n' 2>/dev/null | sort | head -1 || true)
if [ -n "$cjk" ] && [ -f "$cjk" ]; then
  family=$(fc-list ':lang=zh' -f '%{file}|%{family[0]}\n' | sort | head -1 | cut -d'|' -f2)
  link="$(basename "$cjk"),$family"
  for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$face" /t REG_MULTI_SZ /d "$link" /f >/dev/null 2>&1
  done
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "宋体" /t REG_SZ /d "$family" /f \
    >/dev/null 2>&1
  say "Chinese text in $family"
fi

wait_for 20 port_free 18090 || fail "port 18090 is in use by another program"
"$DEVSITE" --port 18090 >/dev/null 2>&1 &
devsite=$!
trap 'kill "$devsite" 2>/dev/null || true; at_dpi 96' EXIT
wait_for 10 curl -sf -o /dev/null "http://127.0.0.1:18090/mini/login.html?" ||
  fail "the development site did not start"

declare -A base
for dpi in 96 120 144 192; do
  at_dpi "$dpi"
  rm -f "$LOG"
  wine "$BIN/launcher.exe" "noupdate=1" 2>"$LAUNCHER_ERR" &
  launcher=$!
  retry probe wait Tpxwloginfrm 30000 >/dev/null || fail "no login window at $dpi DPI"
  wait_log "LoginWeb:http://"
  for class in $WINDOWS; do
    # The windows that are not up yet are measured as they will appear.
    state=$(probe wait "$class" 0 || true)
    case "$state" in *rect=*) ;; *) fail "no $class at $dpi DPI: $state" ;; esac
    read -r w h < <(size_of "$state")
    fits=$(probe fits "$class") || fail "at $dpi DPI the text is cut in $class:"$'\n'"$fits"
    say "$dpi DPI: $class ${w}x$h; ${fits##*$'\n'}"
    if [ "$dpi" = 96 ]; then
      base[$class]="$w $h"
    else
      read -r bw bh <<<"${base[$class]}"
      # A system frame (the cache dialog's caption and border) follows the
      # system's metrics, which Wine scales by its own rounding.
      for pair in "$w $bw" "$h $bh"; do
        read -r got was <<<"$pair"
        want=$((was * dpi / 96))
        [ $((got - want)) -le 8 ] && [ $((want - got)) -le 8 ] ||
          fail "$class at $dpi DPI is ${w}x$h, at 96 DPI ${bw}x$bh"
      done
    fi
  done
  if [ "$dpi" = 144 ] && [ -n "$SHOTS" ]; then
    mkdir -p "$SHOTS"
    import -window root -crop "$(probe wait TDLGBG 0 | sed 's/.*rect=\([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9]*\)/\3x\4+\1+\2/')" \
      "$SHOTS/windows-login-144dpi.png"
    # The cache dialog from the tray menu, over the login screen.
    retry probe tray LauncherTrayIcon menu || fail "no tray icon window"
    probe menu 3 10000 || fail "the tray menu did not open"
    dialog=$(probe wait Tclearfrm 10000) || fail "no cache dialog: $dialog"
    probe fits Tclearfrm >/dev/null || fail "the open cache dialog cuts its text"
    rect=${dialog##*rect=}
    IFS=, read -r x y w h <<<"$rect"
    import -window root -crop "$((w + 40))x$((h + 40))+$((x - 20))+$((y - 20))" \
      "$SHOTS/windows-cache-dialog-144dpi.png"
    close_window Tclearfrm || fail "could not close the cache dialog"
    wait_for 10 probe gone Tclearfrm 0 >/dev/null 2>&1 || true
  fi
  stop_launcher "$launcher"
done

# The game window at 144 DPI, up after the hand-over.
at_dpi 144
rm -f "$LOG"
mkdir -p "$WORK"
cp "$BIN/launcher.exe" "$WORK/launcher.exe"
boot="http://127.0.0.1:18090/kestro_gameboot.php?zoneid=12&pid=orvu&qid=1001"
printf '[setup]\r\npmver=201406101653\r\npm=%s\r\n' "$boot" >"$WORK/orvu_pm_config.ini"
wine "$WORK/launcher.exe" "noupdate=1" 2>"$LAUNCHER_ERR" &
launcher=$!
game=$(retry probe wait Tpxwgamefrm 20000) || fail "game window: $game"
titled() { [ "$(probe title Tpxwgamefrm)" = "$1" ]; }
wait_for 10 titled "orvu-Saltmere-12区" || fail "game window titled '$(probe title Tpxwgamefrm)'"
fits=$(probe fits Tpxwgamefrm) || fail "at 144 DPI the game window cuts its text:"$'\n'"$fits"
say "144 DPI in game: ${game##* }; ${fits##*$'\n'}"
if [ -n "$SHOTS" ]; then
  rect=${game##*rect=}
  IFS=, read -r x y w h <<<"$rect"
  import -window root -crop "${w}x$h+$x+$y" "$SHOTS/windows-game-144dpi.png"
fi
close_window Tpxwgamefrm || fail "could not close the game window"
for _ in $(seq 200); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.1; done
kill -0 "$launcher" 2>/dev/null && fail "launcher still running after the game window closed"
wait "$launcher" || fail "launcher exit code $?"
say "ok"
