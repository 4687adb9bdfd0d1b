# Sourced by the end-to-end scripts (Linux and Wine): what they share.

# The temporary folder's name in the update runs: a blank, '&', '%' and a
# non-ASCII letter, each of which a Windows user name (and so the temporary
# folder) may hold and the command processor would otherwise act on.
AWKWARD_TEMP_NAME='tmp a&b%c ü'

# fresh_scratch_folder <folder> [<temporary folder's name>]: empties the
# folder and makes it the run's whole world: TMPDIR (<folder>/tmp unless
# named), HOME and the XDG folders below it.
fresh_scratch_folder() {
  scratch_folder=$1
  rm -rf "$1"
  export TMPDIR="$1/${2:-tmp}" HOME="$1/home"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" \
    XDG_CACHE_HOME="$HOME/.cache"
  mkdir -p "$TMPDIR" "$HOME"
}

# wait_for <seconds> <command...>: runs the command until it succeeds, at
# most that long.
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.1
  done
}

# has <grep arguments...>: whether a line of standard input matches. Use it
# instead of "grep -q" at the end of a pipeline: grep -q leaves at the first
# match, the writer before it dies of SIGPIPE when it writes more, and
# pipefail then turns a match into a failure, depending on how the writes
# were timed. This reads its input to the end.
has() {
  local count
  count=$(grep -c "$@") || true
  [ "${count:-0}" -gt 0 ]
}

# The helpers below read the launcher's log at $log, which each script sets
# (the Wine runs from their LOG).

# logged [-E|-x] <text>: a line of the log holds the text (a fixed string; -E:
# an extended regular expression; -x: the line's message, after its time
# stamp, is the text whole). Line ends CR LF and LF read alike.
logged() {
  local match=-F cut=(cat)
  case "$1" in
  -E) match=-E && shift ;;
  -x) match=-xF cut=(cut -c21-) && shift ;;
  esac
  [ -f "${log:-}" ] && tr -d '\r' <"$log" | "${cut[@]}" | has -a "$match" -- "$1"
}

# logged_times <text>: how many lines of the log hold the text (0 without a log).
logged_times() {
  local count=0
  [ -f "${log:-}" ] && count=$(grep -acF -- "$1" "$log") || true
  echo "${count:-0}"
}

# page_shown [--placed]: the page monitor found the login page loaded and
# showed it (the player sees it); --placed: and put the browser in its place
# next (every navigation of the login browser logs "web window size:" too).
page_shown() {
  logged 'timer check login DownloadOk(show_web)' || return 1
  [ "${1:-}" = --placed ] || return 0
  tr -d '\r' <"$log" | grep -a -A1 -F 'timer check login DownloadOk(show_web)' |
    has -E '^[0-9-]+ [0-9:]+ web window size:'
}

# site_up [<path>]: the development site at $site answers (help.html unless
# another of its pages is named).
site_up() { curl -s -o /dev/null --max-time 1 "$site/${1:-help.html}"; }

# What a failing run shows, set by its script before the first check:
#   e2e_run           the run's name in the message (its case, "animation")
#   e2e_report        functions that add what else the run can show:
#                     report_screen (a screenshot and the window tree in
#                     $work), report_windows (the top-level windows),
#                     report_launcher (Wine: the process and its crash)
#   e2e_log_tail      only the log's last N lines (all of it unless set)
#   e2e_log_omit      an extended regular expression of lines left out (the
#                     stacking's many setwindowpos lines)
#   e2e_log_encoding  the log's encoding when it is not UTF-8 (Wine writes the
#                     ANSI code page, gbk)
# fail <message...>: names the run and the check that failed, shows the rest
# and the launcher's log on standard error, and ends the run with 1.
fail() {
  local report
  echo "FAIL [${e2e_run:-e2e}]: $*" >&2
  for report in ${e2e_report:-}; do "$report" >&2; done
  show_log >&2
  exit 1
}

# show_log: the launcher's log as fail shows it.
show_log() {
  [ -f "${log:-}" ] || return 0
  echo "---- launcher log${e2e_log_tail:+ (its last $e2e_log_tail lines)}"
  if [ -n "${e2e_log_encoding:-}" ]; then
    iconv -c -f "$e2e_log_encoding" -t utf-8 "$log"
  else
    cat "$log"
  fi | if [ -n "${e2e_log_omit:-}" ]; then grep -avE -- "$e2e_log_omit"; else cat; fi |
    tail -n "${e2e_log_tail:-+1}"
}

# report_screen: a screenshot and the window tree, in the run's folder $work.
report_screen() {
  import -window root "$work/failure.png" 2>/dev/null
  xwininfo -root -tree >"$work/failure-windows.txt" 2>&1
  echo "---- the screen: $work/failure.png, its windows: $work/failure-windows.txt"
}

# report_windows: the top-level windows.
report_windows() {
  echo "---- windows"
  xwininfo -root -tree | grep -E '^     0x'
}

# geometry_of <class>: "WxH+X+Y" of the top-level window of a class; empty
# when there is none.
geometry_of() {
  xwininfo -root -tree | awk -v cls="\"$1\")" '$0 ~ cls { for (i = 1; i <= NF; i++)
    if ($i ~ /^[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+$/) { print $i; exit } }'
}

# visible_window <class>: the visible window of a form class (its class
# name whole); empty when it is hidden. shown and hidden test it.
visible_window() { xdotool search --onlyvisible --classname "^$1\$" 2>/dev/null | sed -n 1p; }
shown() { [ -n "$(visible_window "$1")" ]; }
hidden() { [ -z "$(visible_window "$1")" ]; }

# question_up: a question of the launcher ("提示") is on the screen.
question_up() { xdotool search --onlyvisible --name '^提示$' >/dev/null 2>&1; }

# alive / ended: the launcher the run started ($launcher_pid) runs, or not.
alive() { kill -0 "$launcher_pid" 2>/dev/null; }
ended() { ! alive; }

# listening <port>: something listens on 127.0.0.1:<port>.
listening() { ! port_free "$1"; }

# file_has_lines <file> <line...>: the file holds each of these lines whole
# (its line ends CR LF or LF). A file the program writes as it goes is checked
# with wait_for, not once.
file_has_lines() {
  local file=$1 text line
  shift
  text=$(tr -d '\r' <"$file" 2>/dev/null) || return 1
  for line in "$@"; do
    grep -qxF -- "$line" <<<"$text" || return 1
  done
}

# top_level <window>: the window is a child of the root window (xwininfo
# names the root on its own line as well, so the parent's line is read).
top_level() {
  xwininfo -id "$1" -children 2>/dev/null | has -E '^ *Parent window id: .*\(the root window\)'
}

# tray_icon_embedded [<program file name>]: the program's tray icon sits in a
# tray: a window of the program's class below another window, and none of
# its class left on the root window but menus and tooltips (an icon not yet
# embedded, or dropped by its tray, is a small window there).
tray_icon_embedded() {
  local w inside=1
  for w in $(xdotool search --onlyvisible --classname "^${1:-launcher}\$" 2>/dev/null); do
    if top_level "$w"; then
      xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null |
        has -E '_NET_WM_WINDOW_TYPE_(POPUP_MENU|TOOLTIP)' || return 1
    else
      inside=0
    fi
  done
  return $inside
}

# popup_menu_up [<program file name>]: a popup menu of the program (launcher
# unless named) is mapped: a top-level window of the program's class, which
# is its file name (the forms have classes of their own, and the tray icon's
# window is a child of the tray), of the popup menu's type: the tray icon's
# tooltip is a top-level window of that class too. Keys for a menu are
# pressed once it is up, not after a guessed pause.
popup_menu_up() {
  local w
  for w in $(xdotool search --onlyvisible --classname "^${1:-launcher}\$" 2>/dev/null); do
    top_level "$w" &&
      xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | has -F _NET_WM_WINDOW_TYPE_POPUP_MENU &&
      return 0
  done
  return 1
}

# display_up: the X server of DISPLAY answers. xvfb-run may hand over before
# its server takes connections on a busy machine: a run waits for it first.
display_up() { xdpyinfo >/dev/null 2>&1; }

# port_free <port>: nothing listens on 127.0.0.1:<port>. The compiled hosts
# are 127.0.0.1:18090, so a run waits for the port before it starts a site.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The machine identity as the Linux launcher should build it: the hardware
# addresses of the interfaces backed by a device, upper-case hexadecimal,
# sorted, joined. The interfaces are those this process sees (its network
# namespace, as the launcher's own list gives them), not those of the sysfs
# the machine mounted: a container or a private network namespace whose only
# adapter is lo has no physical adapter, and the identity is empty there.
machine_identity() {
  local name address
  ip -o link show | sed -nE 's/^[0-9]+: ([^:@ ]+)[^\\]*\\ +link\/ether ([0-9a-f:]+) .*/\1 \2/p' |
    while read -r name address; do
      [ -e "/sys/class/net/$name/device" ] || continue
      address=$(printf '%s' "$address" | tr -d ':' | tr a-f A-F)
      [ -n "${address//0/}" ] && echo "$address"
    done | LC_ALL=C sort | tr -d '\n'
}

# CRC-32 of a file as the launcher writes it: gzip's trailer carries it.
crc32_of() { gzip -c "$1" | tail -c8 | od -An -tx4 -N4 | tr -d ' \n'; }

# The processes a run starts: stop_started (the run's EXIT trap) asks each
# to end, and kills what is still there after 5 s. So does every program run
# from the scratch folder, such as the resource cache service that a Linux
# launcher with the client folder switch on starts from its client folder
# there: it would outlive the run and hold its ports.
# A process is known by its id and its start time: ids are reused (the
# machine's id space wraps within minutes under a load of builds and tests),
# so one that ended is never signalled again once another process has its id.
pids=()
started_at() { # pid: the start time in clock ticks since boot; empty when gone
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  set -- $stat
  echo "${20}"
}
stop_started() {
  [ -n "${scratch_folder:-}" ] && pids+=($(pgrep -f "^$scratch_folder/"))
  local pid at
  local -A alive=()
  for pid in "${pids[@]}"; do
    at=$(started_at "$pid")
    [ -n "$at" ] && alive[$pid]=$at
  done
  for pid in "${!alive[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${!alive[@]}"; do
    for _ in $(seq 50); do
      [ "$(started_at "$pid")" = "${alive[$pid]}" ] || continue 2
      sleep 0.1
    done
    [ "$(started_at "$pid")" = "${alive[$pid]}" ] && kill -KILL "$pid" 2>/dev/null
  done
  return 0
}

# Every run under an X server starts once the server answers.
if [ -n "${DISPLAY:-}" ] && ! wait_for 20 display_up; then
  echo "the X server of $DISPLAY did not answer within 20 s" >&2
fi
