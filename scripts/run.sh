#!/usr/bin/env bash
# Builds the launcher for Linux and starts it. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake --preset linux >/dev/null
cmake --build --preset linux -j2
if [ -x build/linux/bin/launcher ]; then
  exec build/linux/bin/launcher "$@"
fi
echo "The Linux desktop back end is not built yet: only the core, its tests and the benchmarks are." >&2
exit 1
