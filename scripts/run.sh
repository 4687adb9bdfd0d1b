#!/usr/bin/env bash
# Builds the launcher and the development site of the Linux preset, starts
# the site and the launcher on it. Installs what it needs first (the build
# and run packages only) and builds those two alone, in build/run.
# EDITION=<tag> runs that edition's launcher (editions/<tag>/), else the
# preset's own edition's. Arguments go to the launcher (default
# "noupdate=1"). With a display the launcher runs until it is closed; without
# one both run under Xvfb for RUN_SECONDS (default 10), a screenshot of the
# screen is saved and its path printed. The launcher's log is named with its
# real path.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
# Ruffle, the pages' Flash player, from npm (before the build places it).
bash scripts/ruffle.sh || echo "Ruffle could not be installed: the pages play no Flash content." >&2
# A build folder of its own, of the launcher and the development site alone:
# no tests or benchmarks (nor their packages).
tree="$PWD/build/run"
cmake --preset linux -B "$tree" -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF >/dev/null

bin="$tree/bin"
out="$tree/run"
mkdir -p "$out"

# The edition's launcher.
chosen=$(sed -n 's/^EDITION:STRING=//p' "$tree/CMakeCache.txt")
edition=${EDITION:-$chosen}
if [ "$edition" = "$chosen" ]; then
  target=launcher
  launcher="$bin/launcher"
else
  target="launcher_$edition"
  launcher="$bin/editions/$edition/launcher"
fi
if [ ! -f "editions/$edition/edition.cmake" ]; then
  echo "No launcher of edition '$edition': editions/$edition/edition.cmake makes one" \
    "(editions: $(cd editions && ls -d */ | tr -d / | tr '\n' ' '))" >&2
  exit 2
fi
targets=("$target" devsite)
# Ruffle's files beside the launcher, when the build has them.
grep -q "^LAUNCHER_RUFFLE_VERSION:INTERNAL=." "$tree/CMakeCache.txt" && targets+=(ruffle_files)
cmake --build "$tree" --target "${targets[@]}" -j2
# The name the edition's profile gives the log, as the launcher tells it.
EDITION_LOG=$("$launcher" --help | sed -n 's/^log file: \([^ ]*\) .*/\1/p')

# Where the launcher keeps its log (platform/posix/temp_folder.h): in the
# temporary folder when no other user can write it; in a folder of this
# user's own inside it (kestro-launcher-<uid>) when others can but it is
# sticky, as /tmp is; else in ~/.cache/kestro-launcher. Should the launcher
# refuse its folder (it says why on standard error), the log is looked for
# in the others.
temp=${TMPDIR:-/tmp}
cache=${XDG_CACHE_HOME:-}
[ "${cache:0:1}" = / ] || cache="$HOME/.cache"
log_folders=("$temp" "$temp/kestro-launcher-$(id -u)" "$cache/kestro-launcher")
mode=$(stat -L -c %a "$temp" 2>/dev/null || echo 700)
if (((8#$mode & 8#022) != 0)); then
  if (((8#$mode & 8#1000) != 0)); then
    log_folders=("$temp/kestro-launcher-$(id -u)" "$cache/kestro-launcher" "$temp")
  else
    log_folders=("$cache/kestro-launcher" "$temp/kestro-launcher-$(id -u)" "$temp")
  fi
fi
print_log() {
  local folder
  for folder in "${log_folders[@]}"; do
    if [ -f "$folder/$EDITION_LOG" ]; then
      echo "Launcher log: $folder/$EDITION_LOG"
      return
    fi
  done
  echo "Launcher log: none written yet (expected at ${log_folders[0]}/$EDITION_LOG)"
}
echo "Edition $edition: $launcher"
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
  echo "Launcher log: ${log_folders[0]}/$EDITION_LOG"
  "$launcher" "${args[@]}" || true
  print_log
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
xvfb-run -a -s "-screen 0 1600x900x24" bash "$session" "$launcher" "${RUN_SECONDS:-10}" \
  "$shot" "${args[@]}"
rm -f "$session"
echo "Screenshot of the login screen: $shot"
print_log
