#!/usr/bin/env bash
# Builds and runs every benchmark (not part of the tests), then prints one
# summary table: the checksum and the log lines (Google Benchmark), the
# launcher's start-up beside a bare WebKitGTK window, the self-update's
# download against curl(1), and the resource cache service against nginx.
# A benchmark that fails is named in the table; the others still run.
# Arguments go to bench_common (for example --benchmark_filter=Md5).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${RUN_PACKAGES[@]}" \
  nginx-light wrk
cmake --preset linux >/dev/null
cmake --build --preset linux -j2 --target bench_common launcher devsite bare_webkit \
  update_download zqxhelper service_load memory_server
results=$(mktemp -d /tmp/bench-results.XXXXXX)
trap 'rm -rf "$results"' EXIT
failed=()
section() { # name, command...
  local name=$1
  shift
  echo
  echo "== $name"
  if ! "$@"; then
    failed+=("$name")
    echo "$name: failed" >&2
  fi
}

section "checksum and log lines" build/linux/bin/bench_common \
  --benchmark_out="$results/common.json" --benchmark_out_format=json "$@"

# Runs a command on the display, or under Xvfb when there is none.
on_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1600x900x24" "$@"
  fi
}

# Start-up time and memory of the launcher beside a bare WebKitGTK window
# (under Xvfb when there is no display).
startup() {
  on_display python3 bench/launcher_startup.py build/linux/bin "${STARTUP_RUNS:-3}" |
    tee "$results/startup.txt"
  [ "${PIPESTATUS[0]}" = 0 ]
}
section "start-up against a bare WebKit window" startup

# The hand-over to the game window beside the same navigation in one bare
# view, on a site of the benchmark's own (the development site is not running
# here: the start-up benchmark stops the one it started).
handover() {
  on_display python3 bench/handover.py build/linux/bin "${HANDOVER_RUNS:-7}" |
    tee "$results/handover.txt"
  [ "${PIPESTATUS[0]}" = 0 ]
}
section "hand-over against a bare WebKit view" handover

# 10 MB, and 64 MB to show that the worker's memory does not grow with the file.
update() {
  local size ok=0
  for size in 10 64; do
    build/linux/bin/update_download "$size" | tee -a "$results/update.txt"
    [ "${PIPESTATUS[0]}" = 0 ] || ok=1
  done
  return $ok
}
section "update download against curl" update

section "resource cache service against nginx" env SUMMARY="$results/service.txt" \
  BUILD_DIR=build/linux bash bench/service_load.sh "${SERVICE_SECONDS:-5}"

echo
python3 - "$results" "${failed[@]}" <<'PY'
import json, os, re, sys

results, failed = sys.argv[1], sys.argv[2:]
rows = []

def read(name):
    path = os.path.join(results, name)
    return open(path, encoding="utf-8").read() if os.path.exists(path) else ""

common = read("common.json")
if common:
    for b in json.loads(common)["benchmarks"]:
        name = b["name"]
        if "bytes_per_second" in b:
            rows.append((name, f"{b['bytes_per_second'] / 1048576:,.0f} MB/s"))
        elif "items_per_second" in b:
            rows.append((name, f"{b['items_per_second']:,.0f} lines/s"))

startup = read("startup.txt")
for line in startup.splitlines():
    m = re.match(r"(bare WebKitGTK window|launcher)\s+(\d+) ms .*?\s(\d+) MB", line)
    if m:
        rows.append((f"start-up: {m.group(1)}", f"{m.group(2)} ms, peak PSS {m.group(3)} MB"))
    m = re.match(r"\s+phase (main|gtk ready|platform ready|runtime ready|windows created|login page asked|login page complete)"
                 r"\s+(\S+)\s+(\S+)$", line)
    if m:
        rows.append((f"start-up phase: {m.group(1)}",
                     f"bare {m.group(2)} ms, launcher {m.group(3)} ms"))
    m = re.match(r"launcher vs bare\s+(\S+) %\s+(\S+) %", line)
    if m:
        rows.append(("start-up: launcher vs bare", f"time {m.group(1)} %, memory {m.group(2)} %"))

for line in read("handover.txt").splitlines():
    m = re.match(r"\s+(bare WebKitGTK view|launcher)\s+([\d.]+) ms", line)
    if m:
        rows.append((f"hand-over: {m.group(1)}", f"{m.group(2)} ms"))
    m = re.match(r"\s+launcher adds\s+(\S+) ms", line)
    if m:
        rows.append(("hand-over: launcher adds", f"{m.group(1)} ms"))

update = read("update.txt")
size = ""
for line in update.splitlines():
    m = re.match(r"update download of (\d+) MB", line)
    if m:
        size = f"{m.group(1)} MB"
    m = re.match(r"\s+(curl\(1\)|update worker)\s+([\d.]+) ms\s+([\d.]+) MB/s(?:\s+\(([\d.]+)x curl)?",
                 line)
    if m:
        ratio = f" ({m.group(4)}x curl)" if m.group(4) else ""
        rows.append((f"update download {size}: {m.group(1)}",
                     f"{m.group(2)} ms, {m.group(3)} MB/s{ratio}"))
    m = re.match(r"\s+worker peak memory above idle: (.*)", line)
    if m:
        rows.append((f"update download {size}: worker memory", m.group(1)))

service = read("service.txt")
for line in service.splitlines():
    c, zr, nr, ratio, zm, nm, zp, np_, zrss, nrss = line.split()
    rows.append((f"service vs nginx, {c} connections",
                 f"{float(zr):,.0f} / {float(nr):,.0f} req/s ({ratio}x), "
                 f"p99 {zp} / {np_} ms, RSS {zrss} / {nrss} MB"))

width = max((len(r[0]) for r in rows), default=10)
print("Summary" + (f" (failed: {', '.join(failed)})" if failed else ""))
for name, value in rows:
    print(f"  {name:<{width}}  {value}")
PY
[ ${#failed[@]} -eq 0 ]
