#!/usr/bin/env bash
# Load benchmark of the resource cache service against nginx, in one run on
# the same machine: both serve the same cached 50 KB files on 127.0.0.1;
# service_load drives zqxhelper, wrk drives nginx, with the same number of
# connections, taking turns. Prints requests/s, MB/s, p50/p99 latency of
# every round, their medians and the ratios.
# Usage: bench/service_load.sh [connections] [seconds]   (defaults 64, 10)
# BUILD_DIR picks the build folder (default build/linux), ROUNDS the turns (3).
set -euo pipefail
cd "$(dirname "$0")/.."
connections="${1:-64}"
seconds="${2:-10}"
build="${BUILD_DIR:-build/linux}"
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" \
  nginx-light wrk
[ -f "$build/build.ninja" ] || cmake --preset linux -B "$build" >/dev/null
cmake --build "$build" -j2 --target zqxhelper service_load >/dev/null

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
  head -c 51200 /dev/urandom > "$work/site/res/$(printf 'f%03d.swf' "$i")"
done
chmod -R a+rX "$work/site"

# zqxhelper serves from its working folder; the files are already cached,
# so the content prefix is never used. It stays up between the rounds.
(cd "$work/site" && exec "$OLDPWD/$build/bin/zqxhelper" 18485 18586 --exit-time-ms=3600000 >/dev/null) &
pids+=($!)
for _ in $(seq 50); do
  grep -q "启动等待监听" "$work/site/debugLog.txt" 2>/dev/null && break
  sleep 0.1
done

cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
  server {
    listen 127.0.0.1:18081;
    root $work/site;
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" -g 'daemon off;' &
pids+=($!)
cat > "$work/files.lua" <<LUA
local i = 0
request = function()
  i = (i + 1) % $files
  return wrk.format("GET", string.format("/res/f%03d.swf", i))
end
LUA
sleep 0.5

# The two take turns, ROUNDS times (default 3), so that a change in the
# machine's other load touches both; the medians are compared.
rounds="${ROUNDS:-3}"
"$build/bin/service_load" --port 18485 --clients "$connections" --seconds 2 --files $files >/dev/null
wrk -t2 -c"$connections" -d2s -s "$work/files.lua" http://127.0.0.1:18081/ >/dev/null

# wrk prints latencies with a unit: us, ms or s.
to_ms() {
  awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /[0-9]s$/) n *= 1000;
    printf "%.3f", n }'
}
printf '%-6s %-10s %12s %10s %10s %10s\n' round "" "req/s" "MB/s" "p50 ms" "p99 ms"
: >"$work/zqx.txt"
: >"$work/nginx.txt"
for round in $(seq "$rounds"); do
  service=$("$build/bin/service_load" --port 18485 --clients "$connections" \
    --seconds "$seconds" --files $files)
  field() { echo "$service" | tr ' ' '\n' | grep -A1 -x "$1" | tail -1; }
  echo "$(field req_per_s) $(field mb_per_s) $(field p50_ms) $(field p99_ms)" >>"$work/zqx.txt"
  wrk_out=$(wrk -t2 -c"$connections" -d"${seconds}s" --latency -s "$work/files.lua" \
    http://127.0.0.1:18081/)
  n_rps=$(echo "$wrk_out" | awk '/Requests\/sec/ { print $2 }')
  n_mbs=$(echo "$wrk_out" | awk '/Transfer\/sec/ { v = $2; if (v ~ /GB/) v *= 1024;
    else if (v ~ /KB/) v /= 1024; print v + 0 }')
  n_p50=$(to_ms "$(echo "$wrk_out" | awk '$1 == "50%" { print $2 }')")
  n_p99=$(to_ms "$(echo "$wrk_out" | awk '$1 == "99%" { print $2 }')")
  echo "$n_rps $n_mbs $n_p50 $n_p99" >>"$work/nginx.txt"
  for who in zqx nginx; do
    name=zqxhelper; [ "$who" = nginx ] && name=nginx
    tail -1 "$work/$who.txt" | awk -v r="$round" -v n="$name" \
      '{ printf "%-6s %-10s %12.0f %10.1f %10.3f %10.3f\n", r, n, $1, $2, $3, $4 }'
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
column_median() { awk -v c="$2" '{ print $c }' "$1" | median; }
echo
echo "Medians of $rounds rounds, $connections connections, ${seconds} s each:"
printf '%-10s %12s %10s %10s %10s\n' "" "req/s" "MB/s" "p50 ms" "p99 ms"
for who in zqx nginx; do
  name=zqxhelper; [ "$who" = nginx ] && name=nginx
  printf '%-10s %12.0f %10.1f %10.3f %10.3f\n' "$name" "$(column_median "$work/$who.txt" 1)" \
    "$(column_median "$work/$who.txt" 2)" "$(column_median "$work/$who.txt" 3)" \
    "$(column_median "$work/$who.txt" 4)"
done
awk -v a="$(column_median "$work/zqx.txt" 1)" -v b="$(column_median "$work/nginx.txt" 1)" \
  -v e="$(column_median "$work/zqx.txt" 2)" -v f="$(column_median "$work/nginx.txt" 2)" \
  -v c="$(column_median "$work/zqx.txt" 4)" -v d="$(column_median "$work/nginx.txt" 4)" \
  'BEGIN { printf "ratio zqxhelper/nginx: req/s %.2f, MB/s %.2f, p99 %.2f\n", a / b, e / f, c / d }'
