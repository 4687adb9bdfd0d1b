#!/usr/bin/env bash
# One test of the Windows build under Wine, as CTest runs it (label wine):
#   wine-test.sh <scratch folder> [--display [--screen <w>x<h>]] [--needs <file>]... <command...>
# The command runs in the private Wine prefix of the scratch folder, which
# the test wine_prefix made (scripts/wine-env.sh) and every Wine test shares,
# one at a time. --display: under an X server of its own (Xvfb), with a fresh
# wineserver for it, since one started for another display keeps its desktop
# there and no new window can be made; --screen: its size (1400x900 unless
# named). --needs (as often as needed): a file
# the command needs from elsewhere (the Linux build's development site or
# release tool), missing: a failure that says so.
set -uo pipefail
here=$(dirname "$0")
scratch=$1
shift
display=0
screen=1400x900
if [ "${1:-}" = --display ]; then
  display=1
  shift
  if [ "${1:-}" = --screen ]; then
    screen=$2
    shift 2
  fi
fi
while [ "${1:-}" = --needs ]; do
  [ -x "$2" ] || {
    echo "not run: it needs $2 (build the linux preset first)" >&2
    exit 1
  }
  shift 2
done
[ -f "$scratch/prefix/system.reg" ] || {
  echo "no Wine prefix in $scratch: the test wine_prefix makes it" >&2
  exit 1
}
source "$here/wine-env.sh" "$scratch" --keep
[ "$display" = 1 ] || exec "$@"

fresh_wineserver() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}
fresh_wineserver
code=0
timeout 600 xvfb-run -a -s "-screen 0 ${screen}x24 -noreset" "$@" || code=$?
fresh_wineserver
exit "$code"
