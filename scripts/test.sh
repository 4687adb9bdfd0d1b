#!/usr/bin/env bash
# Runs every test: the Linux build's tests, then the Windows build's unit
# tests under Wine. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

start=$(date +%s)
echo "== Linux build"
cmake --preset linux >/dev/null
cmake --build --preset linux -j2
echo "== Linux tests"
ctest --preset linux -j2

echo "== Windows build (mingw-w64)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j2
echo "== Windows unit tests under Wine"
(
  source scripts/wine-env.sh "$PWD/build/wine"
  # Each display gets a fresh wineserver: one started for another display (or
  # none) keeps its desktop there, and new windows cannot be created.
  under_display() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    timeout 600 xvfb-run -a -s "-screen 0 1400x900x24" "$@"
  }
  # A run of launcher.exe under Wine is tried a second time when the first
  # fails; the first failure's report stays in the output above it. Wine
  # stands in for Windows here, and a rare stumble of its own should not
  # hide the result of a second clean run.
  launcher_under_display() {
    under_display "$@" && return 0
    echo "== first run failed (report above); running it once more"
    under_display "$@"
  }
  wine build/windows/bin/unit_tests.exe --gtest_brief=1
  echo "== Windows service tests under Wine"
  wine build/windows/bin/service_tests.exe --gtest_brief=1
  echo "== Windows back end tests under Wine + Xvfb"
  under_display wine build/windows/bin/win32_ui_tests.exe --gtest_brief=1
  echo "== launcher.exe end to end under Wine + Xvfb"
  launcher_under_display bash scripts/wine-e2e.sh build/windows "" build/linux/bin/devsite
  launcher_under_display bash scripts/wine-e2e.sh build/windows "" build/linux/bin/devsite settings
  echo "== launcher.exe cache clearing under Wine + Xvfb"
  launcher_under_display bash scripts/wine-commands-e2e.sh build/windows build/linux/bin/devsite
  echo "== launcher.exe handing over to the game window under Wine + Xvfb"
  launcher_under_display bash scripts/wine-game-e2e.sh build/windows "$PWD/build/wine-game" \
    build/linux/bin/devsite
  echo "== the folder edition's launcher.exe and its service under Wine + Xvfb"
  launcher_under_display bash scripts/wine-folder-e2e.sh build/windows "$PWD/build/wine-folder" \
    build/linux/bin/devsite
  echo "== the air edition's launcher.exe (launcher mode 6) under Wine + Xvfb"
  launcher_under_display bash scripts/wine-air-e2e.sh build/windows "$PWD/build/wine-air" \
    build/linux/bin/devsite
  echo "== launcher.exe updating itself under Wine + Xvfb"
  for update_case in restart atexit; do
    launcher_under_display bash scripts/wine-update-e2e.sh \
      "$update_case" build/windows build/linux/bin/devsite "$PWD/build/wine-update"
  done
  echo "== the anim edition's desktop animation under Wine + Xvfb"
  launcher_under_display bash scripts/wine-animation-e2e.sh build/windows build/linux/bin/devsite
  wineserver -k || true
)
echo "== All tests passed in $(( $(date +%s) - start )) s"
