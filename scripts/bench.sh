#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake --preset linux >/dev/null
cmake --build --preset linux -j2 --target bench_common
build/linux/bin/bench_common "$@"

# Start-up time and memory of the launcher beside a bare WebKitGTK window
# (under Xvfb when there is no display).
bash scripts/deps.sh "${RUN_PACKAGES[@]}"
cmake --build --preset linux -j2 --target launcher devsite bare_webkit
if [ -n "${DISPLAY:-}" ]; then
  python3 bench/launcher_startup.py build/linux/bin "${STARTUP_RUNS:-3}"
else
  xvfb-run -a -s "-screen 0 1600x900x24" python3 bench/launcher_startup.py build/linux/bin \
    "${STARTUP_RUNS:-3}"
fi
