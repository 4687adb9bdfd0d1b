#!/usr/bin/env bash
# Runs a program under openbox on the X server of DISPLAY (xvfb-run gives
# one): starts the window manager, waits until it manages the screen, runs
# the program with its arguments, and stops the window manager again. The
# program's exit code is the script's.
set -uo pipefail
home=$(mktemp -d)
trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; rm -rf "$home"' EXIT
HOME=$home openbox --sm-disable >"$home/openbox.out" 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || {
  echo "openbox did not come up" >&2
  cat "$home/openbox.out" >&2
  exit 1
}
"$@"
