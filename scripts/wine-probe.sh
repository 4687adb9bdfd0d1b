# Sourced by the Wine end-to-end scripts: looking at the launcher's windows
# through win32_probe, and telling what went wrong when a step fails.
# Needs BIN (the Windows build's bin folder) and a fail function; wine_fail
# and wait_log serve the runs that read the launcher's log at LOG.
PROBE_ERR=$(mktemp)
LAUNCHER_ERR=$(mktemp)

probe() { wine "$BIN/win32_probe.exe" "$@" 2>>"$PROBE_ERR" | tr -d '\r'; }

# Posts WM_CLOSE to the window of the class; a probe that could not run (Wine
# itself failing to start it) is tried again for a few seconds.
close_window() {  # <class>
  local code
  for _ in $(seq 10); do
    code=0
    probe close "$1" || code=$?
    [ "$code" = 0 ] && return 0
    # 1: the probe ran and found no such window; retrying cannot help.
    [ "$code" = 1 ] && return 1
    sleep 0.5
  done
  return 1
}

# What the launcher process and Wine said, for a failure message.
describe_launcher() {  # <pid>
  if kill -0 "$1" 2>/dev/null; then
    echo "launcher process: still running"
  else
    local code=0
    wait "$1" || code=$?
    echo "launcher process: ended with exit code $code"
  fi
  if grep -aq "^Backtrace:" "$LAUNCHER_ERR"; then
    echo "launcher crashed:"
    grep -a -m1 "^Unhandled" "$LAUNCHER_ERR" || true
    grep -a -A12 "^Backtrace:" "$LAUNCHER_ERR" || true
  elif [ -s "$LAUNCHER_ERR" ]; then
    echo "launcher stderr (last lines):"
    tail -15 "$LAUNCHER_ERR"
  fi
  if [ -s "$PROBE_ERR" ]; then
    echo "probe stderr (last lines):"
    tail -5 "$PROBE_ERR"
  fi
}

# The failure of a run named <label>: what the launcher was doing and the
# end of its log (written in the ANSI code page), then exit 1.
wine_fail() {  # <label> <message...>
  local label=$1
  shift
  echo "$label: FAILED: $*"
  [ -n "${launcher:-}" ] && describe_launcher "$launcher"
  [ -f "$LOG" ] && iconv -f gbk -t utf-8 "$LOG" | grep -v setwindowpos | tail -20
  exit 1
}

# Waits up to 30 s for a log line containing the text.
wait_log() {  # <text>
  for _ in $(seq 300); do
    [ -f "$LOG" ] && grep -aqF "$1" "$LOG" && return 0
    sleep 0.1
  done
  fail "no log line with '$1'"
}
