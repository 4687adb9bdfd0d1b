#!/usr/bin/env bash
# What one getfile of a cached 50 KB file costs the resource cache service,
# in instructions counted by callgrind: a figure that the machine's other
# load does not change, unlike the requests a second of service_load.sh. The
# service runs under callgrind with two event-loop threads; its counters are
# zeroed once it listens, the driver (service_load) asks for the files on
# the given numbers of connections for a few seconds, and the counters of
# that stretch are divided by the requests answered.
#
# Usage: bench/service_request_cost.sh [seconds]     (default 5 per count)
# CONNECTIONS picks the counts ("1 4"), BUILD_DIR the build folder
# (build/linux), ZQXHELPER another build of the service to measure (the
# driver stays the one of BUILD_DIR).
# Run it in a private network namespace: it listens on 18485 and 18586.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
counts="${CONNECTIONS:-1 4}"
build="${BUILD_DIR:-build/linux}"
command -v valgrind >/dev/null || bash scripts/deps.sh valgrind
[ -f "$build/build.ninja" ] || cmake --preset linux -B "$build" >/dev/null
cmake --build "$build" -j2 --target zqxhelper service_load >/dev/null
program="$(realpath "${ZQXHELPER:-$build/bin/zqxhelper}")"

files=100
work=$(mktemp -d /tmp/service-cost.XXXXXX)
service=
cleanup() {
  [ -n "$service" ] && kill "$service" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${KEEP_PROFILE:-}" ] && cp "$work"/callgrind.* "$KEEP_PROFILE"/ 2>/dev/null; rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/site/res"
for i in $(seq 0 $((files - 1))); do
  head -c 51200 /dev/urandom >"$work/site/res/$(printf 'f%03d.swf' "$i")"
done

printf '%-12s %10s %14s %12s\n' connections requests instructions per_request
for conns in $counts; do
  rm -f "$work/site/debugLog.txt" "$work"/callgrind.*
  env -C "$work/site" valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.%p" \
    "$program" 18485 18586 --exit-time-ms=3600000 --threads=2 >/dev/null 2>"$work/valgrind.txt" &
  service=$!
  for _ in $(seq 300); do
    grep -q "启动等待监听" "$work/site/debugLog.txt" 2>/dev/null && break
    sleep 0.1
  done
  callgrind_control -z "$service" >/dev/null
  "$build/bin/service_load" --port 18485 --clients "$conns" --seconds "$seconds" \
    --files $files >"$work/driver.txt"
  callgrind_control -d "$service" >/dev/null
  kill "$service" && wait "$service" 2>/dev/null || true
  service=
  requests=$(awk '{ for (i = 1; i < NF; i++) if ($i == "requests") print $(i + 1) }' \
    "$work/driver.txt")
  # The dump made after the driver ended holds the stretch since the zeroing.
  dump=$(ls "$work"/callgrind.*.1 2>/dev/null | head -1)
  instructions=$(awk '/^summary:/ { print $2 }' "$dump")
  awk -v c="$conns" -v r="$requests" -v i="$instructions" \
    'BEGIN { printf "%-12s %10d %14d %12.0f\n", c, r, i, (r > 0 ? i / r : 0) }'
done
