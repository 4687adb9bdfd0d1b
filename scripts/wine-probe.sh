# Sourced by the Wine end-to-end scripts: looking at the launcher's windows
# through win32_probe, and telling what went wrong when a step fails.
# Needs BIN (the Windows build's bin folder) and LOG (the launcher's log),
# and e2e-common.sh for fail, which shows what the launcher process and Wine
# said, and the end of the log.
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

# What a failing run shows (fail of e2e-common.sh): the launcher process and
# the end of its log, written in the ANSI code page, without the stacking's
# lines.
report_launcher() { [ -z "${launcher:-}" ] || describe_launcher "$launcher"; }
log=$LOG
e2e_report=report_launcher e2e_log_encoding=gbk e2e_log_omit=setwindowpos e2e_log_tail=20

# Waits up to 30 s for a log line containing the text.
wait_log() {  # <text>
  wait_for 30 logged "$1" || fail "no log line with '$1'"
}
