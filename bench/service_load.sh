#!/usr/bin/env bash
# Load benchmark of the resource cache service against nginx, in one run on
# the same machine: both serve the same cached 50 KB files on 127.0.0.1 to
# the same driver (service_load: getfile frames to zqxhelper, GET requests on
# kept-alive connections to nginx, latency measured the same way), with the
# same numbers of connections, taking turns, ROUNDS times; the medians are
# compared. The drivers' own ceiling is measured first at every count, against
# memory_server, which answers both kinds of request at once from memory
# (wrk against it too, for reference). The resident memory of zqxhelper and
# of nginx (master and workers) is sampled in the middle of each run.
#
# Usage: bench/service_load.sh [seconds]     (default 5 per run)
# CONNECTIONS picks the counts ("1 4 64 1000"), ROUNDS the turns (3),
# BUILD_DIR the build folder (build/linux). With SUMMARY set, the medians
# are also written to that file, one line per count.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
counts="${CONNECTIONS:-1 4 64 1000}"
rounds="${ROUNDS:-3}"
build="${BUILD_DIR:-build/linux}"
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" nginx-light wrk
[ -f "$build/build.ninja" ] || cmake --preset linux -B "$build" >/dev/null
cmake --build "$build" -j2 --target zqxhelper service_load memory_server >/dev/null

# 1,000 connections need two descriptors each in this script's children (the
# driver's end and the server's end), and the servers their files.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
if [ "$(ulimit -n)" != unlimited ] && [ "$(ulimit -n)" -lt 4096 ]; then
  echo "open-file limit $(ulimit -n) is too low for 1000 connections" >&2
  exit 1
fi

files=100
work=$(mktemp -d /tmp/service-load.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/site/res" "$work/nginx"
for i in $(seq 0 $((files - 1))); do
  head -c 51200 /dev/urandom >"$work/site/res/$(printf 'f%03d.swf' "$i")"
done
chmod -R a+rX "$work/site"

# zqxhelper serves from its working folder; the files are already cached,
# so the content prefix is never used. It stays up between the rounds.
env -C "$work/site" "$PWD/$build/bin/zqxhelper" 18485 18586 --exit-time-ms=3600000 \
  ${SERVICE_THREADS:+--threads=$SERVICE_THREADS} >/dev/null &
zqx_pid=$!
pids+=("$zqx_pid")
for _ in $(seq 50); do
  grep -q "启动等待监听" "$work/site/debugLog.txt" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q "启动等待监听" "$work/site/debugLog.txt" 2>/dev/null; then
  echo "zqxhelper did not start (is port 18485 in use?)" >&2
  exit 1
fi

cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 2;
worker_rlimit_nofile 8192;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  keepalive_requests 100000000;
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
  server {
    listen 127.0.0.1:18081 backlog=1024;
    root $work/site;
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
pids+=("$nginx_pid")
"$build/bin/memory_server" --frame-port 18490 --http-port 18491 --threads 2 &
pids+=($!)
cat >"$work/files.lua" <<LUA
local i = 0
request = function()
  i = (i + 1) % $files
  return wrk.format("GET", string.format("/res/f%03d.swf", i))
end
LUA
sleep 0.5

# Resident memory in MB of a process and its children.
rss_mb() {
  local total=0 p
  for p in "$1" $(pgrep -P "$1" || true); do
    total=$((total + $(awk '/^VmRSS:/ { print $2 }' "/proc/$p/status" 2>/dev/null || echo 0)))
  done
  awk -v kb="$total" 'BEGIN { printf "%.1f", kb / 1024 }'
}
# One run of the driver: "req/s MB/s p50 p99 rss" (rss of the given process,
# sampled half-way).
drive() { # port connections [--http] [pid]
  local port=$1 conns=$2 http=${3:-} pid=${4:-} out rss=0
  out=$(mktemp "$work/run.XXXXXX")
  "$build/bin/service_load" --port "$port" --clients "$conns" --seconds "$seconds" \
    --files $files $http >"$out" &
  local driver=$!
  if [ -n "$pid" ]; then
    sleep "$(awk -v s="$seconds" 'BEGIN { print s / 2 + 0.5 }')"
    rss=$(rss_mb "$pid")
  fi
  wait "$driver" || true
  awk -v rss="$rss" '{ for (i = 1; i < NF; i++) v[$i] = $(i + 1) }
    END { printf "%s %s %s %s %s %s\n", v["req_per_s"], v["mb_per_s"], v["p50_ms"], v["p99_ms"],
          rss, v["failures"] }' "$out"
}
# wrk prints latencies with a unit: us, ms or s.
to_ms() {
  awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /[0-9]s$/) n *= 1000;
    printf "%.3f", n }'
}
wrk_run() { # url connections
  local threads=2 out
  [ "$2" -lt 2 ] && threads=1
  out=$(wrk -t"$threads" -c"$2" -d"${seconds}s" --latency -s "$work/files.lua" "$1")
  echo "$(echo "$out" | awk '/Requests\/sec/ { print $2 }')" \
    "$(echo "$out" | awk '/Transfer\/sec/ { v = $2; if (v ~ /GB/) v *= 1024;
      else if (v ~ /KB/) v /= 1024; print v + 0 }')" \
    "$(to_ms "$(echo "$out" | awk '$1 == "50%" { print $2 }')")" \
    "$(to_ms "$(echo "$out" | awk '$1 == "99%" { print $2 }')")" 0 0
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
column_median() { awk -v c="$2" '{ print $c }' "$1" | median; }

row() { printf '%-6s %-26s %10.0f %9.1f %9.3f %9.3f %9s\n' "$@"; }
echo "50 KB files, ${seconds} s per run, medians of $rounds rounds; load average at start:" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %-26s %10s %9s %9s %9s %9s\n' conns server "req/s" "MB/s" "p50 ms" "p99 ms" "RSS MB"
: >"${SUMMARY:-/dev/null}"
for c in $counts; do
  # The drivers' ceiling against the server that answers from memory.
  read -r a b d e _ _ <<<"$(drive 18490 "$c")"
  row "$c" "ceiling: frames, memory" "$a" "$b" "$d" "$e" -
  read -r a b d e _ _ <<<"$(drive 18491 "$c" --http)"
  row "$c" "ceiling: HTTP, memory" "$a" "$b" "$d" "$e" -
  read -r a b d e _ _ <<<"$(wrk_run http://127.0.0.1:18491/ "$c")"
  row "$c" "ceiling: wrk, memory" "$a" "$b" "$d" "$e" -
  : >"$work/zqx.txt"
  : >"$work/nginx.txt"
  for _ in $(seq "$rounds"); do
    drive 18485 "$c" "" "$zqx_pid" >>"$work/zqx.txt"
    drive 18081 "$c" --http "$nginx_pid" >>"$work/nginx.txt"
  done
  for who in zqx nginx; do
    name=zqxhelper
    [ "$who" = nginx ] && name=nginx
    failures=$(awk '{ s += $6 } END { print s + 0 }' "$work/$who.txt")
    [ "$failures" = 0 ] || echo "$name: $failures failed requests" >&2
    row "$c" "$name" "$(column_median "$work/$who.txt" 1)" "$(column_median "$work/$who.txt" 2)" \
      "$(column_median "$work/$who.txt" 3)" "$(column_median "$work/$who.txt" 4)" \
      "$(column_median "$work/$who.txt" 5)"
  done
  ratio=$(awk -v a="$(column_median "$work/zqx.txt" 1)" -v b="$(column_median "$work/nginx.txt" 1)" \
    -v e="$(column_median "$work/zqx.txt" 2)" -v f="$(column_median "$work/nginx.txt" 2)" \
    -v p="$(column_median "$work/zqx.txt" 4)" -v q="$(column_median "$work/nginx.txt" 4)" \
    'BEGIN { printf "%.2f %.2f %.2f", a / b, e / f, p / q }')
  read -r r_rps r_mbs r_p99 <<<"$ratio"
  printf '%-6s %-26s %10s %9s %9s %9s\n' "$c" "zqxhelper / nginx" "${r_rps}x" "${r_mbs}x" "" \
    "${r_p99}x"
  echo "$c $(column_median "$work/zqx.txt" 1) $(column_median "$work/nginx.txt" 1) $r_rps" \
    "$(column_median "$work/zqx.txt" 2) $(column_median "$work/nginx.txt" 2)" \
    "$(column_median "$work/zqx.txt" 4) $(column_median "$work/nginx.txt" 4)" \
    "$(column_median "$work/zqx.txt" 5) $(column_median "$work/nginx.txt" 5)" >>"${SUMMARY:-/dev/null}"
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
