#!/usr/bin/env bash
# End-to-end checks of the Linux launcher against the development site, run
# inside an X server (xvfb-run). Usage:
#   launcher_e2e.sh <case> <launcher> <devsite> <scratch folder>
# Cases:
#   skeleton  start-up order in the log, the login page loaded, both windows placed on
#             each other, the screenshot shows the picture's outline and the page
#   drag      dragging the picture moves the background and the login window follows
#   sigterm   SIGTERM ends the launcher through its message loop and exit steps (code 0)
#   sharedtmp TMPDIR is shared by all users (mode 1777): the launcher keeps its log and its
#             update state file in a folder of its user's alone inside it (mode 0700) and
#             puts nothing directly into the shared one. The update check runs (the site
#             announces the launcher's own checksum), so the state file is written.
# Everything runs in the scratch folder (TMPDIR, HOME); each step is bounded in time and
# every process started here is stopped on the way out.
set -uo pipefail

case_name=$1
launcher=$2
devsite=$3
work=$4
port=18090
site="http://127.0.0.1:${port}"

rm -rf "$work"
mkdir -p "$work/tmp" "$work/home"
export TMPDIR="$work/tmp" HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
files="$TMPDIR"
launcher_args=(noupdate=1)
devsite_args=()
if [ "$case_name" = sharedtmp ]; then
  chmod 1777 "$TMPDIR"
  files="$TMPDIR/kestro-launcher-$(id -u)"
  launcher_args=()
  # CRC-32 of a file as the launcher writes it: gzip's trailer carries it.
  own_crc=$(gzip -c "$launcher" | tail -c8 | od -An -tx4 -N4 | tr -d ' \n')
  mkdir -p "$work/site"
  printf '1.0.8.0|%s|1|%s/download/none' "$own_crc" "$site" >"$work/site/version.txt"
  devsite_args=(--root "$work/site")
fi
log="$files/aa_updateself_orvuzqx_log.txt"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
  done
}
trap cleanup EXIT

fail() {
  echo "FAIL [$case_name]: $*" >&2
  if [ -f "$log" ]; then echo "---- launcher log" >&2; cat "$log" >&2; fi
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.1
  done
}

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
site_up() { curl -s -o /dev/null --max-time 1 "$site/mini/login.html?"; }
# The monitor's last line of a loaded page (not "back web window size:").
page_shown() { [ -f "$log" ] && grep -qE '^[0-9-]+ [0-9:]+ web window size:' "$log"; }

# The hosts are compiled in as 127.0.0.1:18090: the site must get that port.
wait_for 20 port_free || fail "port $port is in use by another program"
"$devsite" --port "$port" "${devsite_args[@]}" >"$work/devsite.out" 2>&1 &
pids+=($!)
wait_for 10 site_up || fail "the development site did not answer"

"$launcher" "${launcher_args[@]}" >"$work/launcher.out" 2>&1 &
launcher_pid=$!
pids+=($launcher_pid)
wait_for 60 page_shown || fail "the login page did not finish loading"

# Geometry "WxH+X+Y" of the top-level window of a class.
geometry_of() {
  xwininfo -root -tree | awk -v cls="\"$1\")" '$0 ~ cls { for (i = 1; i <= NF; i++)
    if ($i ~ /^[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+$/) { print $i; exit } }'
}
# The colour of a screen pixel as "r g b".
pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 rgb:- | od -An -tu1 | tr -s ' ' | sed 's/^ //'
}

case "$case_name" in
skeleton)
  # Start-up and first show, in this order.
  expected=(
    "initloaclparam("
    "app param:"
    "config ini:[iesetup]"
    "back web window size:299,189,847,487"
    "setwindowpos!"
    "call LoginWeb:${site}/mini/login.html?"
    "LoginWeb:${site}/mini/login.html?"
    "timer check start"
    "login DownloadBegin"
    "login DownloadComplete==1"
    "login DownloadOk[4,"
    "timer check stop"
    "timer check login DownloadOk(show_web):state===============2"
    "web window size:299,189,847,487"
  )
  line=0
  for text in "${expected[@]}"; do
    found=$(grep -nF -- "$text" "$log" | awk -F: -v after="$line" '$1 > after { print $1; exit }')
    [ -n "$found" ] || fail "log line '$text' missing or out of order"
    line=$found
  done

  bg=$(geometry_of TDLGBG)
  login=$(geometry_of Tpxwloginfrm)
  [[ "$bg" == 1199x703+* ]] || fail "background window geometry '$bg', expected 1199x703"
  [ "$bg" = "$login" ] || fail "login window at '$login', background at '$bg'"

  IFS='x+' read -r _ _ x y <<<"$bg"
  # The load is reported before the web process has painted: wait for the
  # login page's card in the middle of the browser (the picture is darker there).
  card_shown() {
    read -r _ _ b <<<"$(pixel $((x + 299 + 423)) $((y + 189 + 243)))"
    [ "${b:-0}" -gt 50 ]
  }
  wait_for 15 card_shown ||
    fail "the login page does not show in the browser ($(pixel $((x + 299 + 423)) $((y + 189 + 243))))"
  import -window root "$work/login-screen.png" || fail "no screenshot"
  # Outside the outline (the picture's transparent corner) the root shows through.
  [ "$(pixel $((x + 3)) $((y + 3)))" = "0 0 0" ] || fail "the picture's corner is not cut out"
  # The title banner is the picture's.
  read -r r g b <<<"$(pixel $((x + 560)) $((y + 120)))"
  [ "$r" -gt 60 ] || fail "no picture under the title ($r $g $b)"
  ;;

drag)
  before=$(geometry_of TDLGBG)
  IFS='x+' read -r _ _ x y <<<"$before"
  # Press on the title banner, move by (-120, +40), release.
  xdotool mousemove $((x + 560)) $((y + 120)) mousedown 1
  for step in 1 2 3 4; do
    xdotool mousemove $((x + 560 - 30 * step)) $((y + 120 + 10 * step))
    sleep 0.1
  done
  xdotool mouseup 1
  moved() { [ "$(geometry_of TDLGBG)" = "1199x703+$((x - 120))+$((y + 40))" ]; }
  wait_for 5 moved || fail "background at $(geometry_of TDLGBG), expected a move by -120,+40"
  follows() { [ "$(geometry_of Tpxwloginfrm)" = "$(geometry_of TDLGBG)" ]; }
  wait_for 5 follows || fail "login window at $(geometry_of Tpxwloginfrm) did not follow"
  ;;

sigterm)
  kill -TERM "$launcher_pid"
  exited() { ! kill -0 "$launcher_pid" 2>/dev/null; }
  wait_for 15 exited || fail "the launcher did not end within 15 s of SIGTERM"
  wait "$launcher_pid"
  code=$?
  # Killed by the signal's default action the code would be 143: 0 means the
  # message loop ended and the exit steps ran.
  [ "$code" -eq 0 ] || fail "exit code $code"
  [ -z "$(geometry_of TDLGBG)" ] || fail "the background window outlived the process"
  ;;

sharedtmp)
  logged() { grep -qF -- "$1" "$log"; }
  wait_for 30 logged "版本更新结果:" || fail "the update check did not finish"
  logged "版本更新结果:2:" || fail "the update check did not pass"
  [ "$(stat -c '%a %u %F' "$files")" = "700 $(id -u) directory" ] ||
    fail "private folder: $(stat -c '%a %u %F' "$files")"
  state="$files/aa_updateself_orvuzqx_param.ini"
  grep -q "^lastmd5=$own_crc" "$state" || fail "state file: $(cat "$state" 2>&1)"
  grep -q '^forcecopy=0' "$state" || fail "state file: $(cat "$state")"
  # Nothing else of the launcher's lies in the shared folder, and nothing is
  # left beside the state file by its saves.
  others=$(find "$TMPDIR" -mindepth 1 -maxdepth 1 ! -name "kestro-launcher-$(id -u)")
  [ -z "$others" ] || fail "in the shared folder: $others"
  leftovers=$(find "$files" -mindepth 1 -name '.*')
  [ -z "$leftovers" ] || fail "left beside the saved files: $leftovers"
  ! grep -q 'is not used' "$work/launcher.out" || fail "refused: $(cat "$work/launcher.out")"
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "PASS [$case_name]"
