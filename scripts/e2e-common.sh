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
