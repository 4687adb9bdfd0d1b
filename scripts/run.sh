#!/usr/bin/env bash
# Builds the Linux preset, starts the development site and the launcher on it.
# Installs what it needs first. Arguments go to the launcher (default
# "noupdate=1"). With a display the launcher runs until it is closed; without
# one both run under Xvfb for RUN_SECONDS (default 10), a screenshot of the
# screen is saved and its path printed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
cmake --preset linux >/dev/null
cmake --build --preset linux -j2

bin="$PWD/build/linux/bin"
out="$PWD/build/linux/run"
mkdir -p "$out"
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(noupdate=1)

# The development site on its default port, unless one already answers there.
site_pid=""
if curl -s -o /dev/null --max-time 1 "http://127.0.0.1:18090/mini/login.html?"; then
  echo "A development site already answers on 127.0.0.1:18090; using it."
else
  "$bin/devsite" >"$out/devsite.log" 2>&1 &
  site_pid=$!
  for _ in $(seq 50); do
    curl -s -o /dev/null --max-time 1 "http://127.0.0.1:18090/mini/login.html?" && break
    sleep 0.1
  done
fi
stop_site() { [ -z "$site_pid" ] || kill -TERM "$site_pid" 2>/dev/null || true; }
trap stop_site EXIT

if [ -n "${DISPLAY:-}" ]; then
  "$bin/launcher" "${args[@]}"
  exit 0
fi

# No display: an Xvfb session that starts the launcher, waits, takes the picture
# and ends the launcher with SIGTERM (its exit steps run).
shot="$out/login-screen.png"
session=$(mktemp)
cat >"$session" <<'EOF'
launcher=$1; seconds=$2; shot=$3; shift 3
"$launcher" "$@" &
pid=$!
sleep "$seconds"
import -window root "$shot"
kill -TERM "$pid"
wait "$pid"
EOF
echo "No display: running the launcher under Xvfb for ${RUN_SECONDS:-10} s."
xvfb-run -a -s "-screen 0 1600x900x24" bash "$session" "$bin/launcher" "${RUN_SECONDS:-10}" \
  "$shot" "${args[@]}"
rm -f "$session"
echo "Screenshot of the login screen: $shot"
echo "Launcher log: ${TMPDIR:-/tmp}/aa_updateself_orvuzqx_log.txt"
