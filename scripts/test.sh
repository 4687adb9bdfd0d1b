#!/usr/bin/env bash
# Runs every test: the Linux build's tests, then the Windows build's tests and
# launcher.exe runs under Wine. Installs what it needs first. Both halves run
# to their ends even when a part fails; one summary at the end names each
# part, passed or failed (with the failing tests), and the exit code is
# non-zero when anything failed.
#
# Options, for finding tests that fail now and then:
#   --repeat N   run the end-to-end tests N times: ctest's e2e label with
#                --repeat until-fail:N, and each launcher.exe run under Wine
#                N times (a part stops at its first failure)
#   --e2e-only   skip the unit, scenario and service suites of both halves
#   --linux-only / --windows-only   run one half
set -uo pipefail
cd "$(dirname "$0")/.."

repeat=1
e2e_only=0
run_linux=1
run_windows=1
while [ $# -gt 0 ]; do
  case "$1" in
  --repeat)
    repeat=${2:-}
    shift
    ;;
  --e2e-only) e2e_only=1 ;;
  --linux-only) run_windows=0 ;;
  --windows-only) run_linux=0 ;;
  *)
    echo "unknown option '$1'" >&2
    exit 2
    ;;
  esac
  shift
done
[[ "$repeat" =~ ^[1-9][0-9]*$ ]] || {
  echo "--repeat takes a count of 1 or more" >&2
  exit 2
}

source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" || exit 1
# Ruffle, the Linux pages' Flash player, from npm (the build places it
# beside the launcher; its end-to-end tests fail without it).
bash scripts/ruffle.sh || echo "Ruffle could not be installed (npm ci failed)." >&2

start=$(date +%s)
# The summary: one line per part, in the order the parts ran.
summary=()
failed=0
# record <part> <exit code> [<failing names>]
record() {
  if [ "$2" -eq 0 ]; then
    summary+=("passed  $1")
  else
    summary+=("FAILED  $1${3:+: $3}")
    failed=1
  fi
}
# part <name> <command...>: runs one part and records how it ended.
part() {
  local name=$1 code=0
  shift
  echo "== $name"
  "$@" || code=$?
  record "$name" "$code"
  return "$code"
}
# The names of the tests that failed in the last ctest run of a build folder.
ctest_failures() {
  local list="$1/Testing/Temporary/LastTestsFailed.log"
  [ -f "$list" ] && cut -d: -f2- "$list" | tr '\n' ' ' | sed 's/ $//'
}
# ctest_part <name> <build folder> <ctest arguments...>
ctest_part() {
  local name=$1 dir=$2 code=0
  shift 2
  echo "== $name"
  rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
  ctest --test-dir "$dir" --output-on-failure "$@" || code=$?
  record "$name" "$code" "$(ctest_failures "$dir")"
}
# gtest_part <name> <program...>: a GoogleTest program run under Wine, its
# failing tests named from its own summary.
gtest_part() {
  local name=$1 out code=0
  shift
  echo "== $name"
  out=$(mktemp)
  "$@" --gtest_brief=1 2>&1 | tee "$out"
  code=${PIPESTATUS[0]}
  record "$name" "$code" "$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$out" | sort -u | tr '\n' ' ' |
    sed 's/ $//')"
  rm -f "$out"
}

# build <preset>: configures and builds it.
build() { cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j2; }

# The Windows half's runs use the Linux build's development site, so the
# Linux build is made for either half.
linux_built=0
part "Linux build" build linux && linux_built=1
if [ "$run_linux" = 1 ]; then
  if [ "$linux_built" = 1 ]; then
    if [ "$e2e_only" = 0 ]; then
      ctest_part "Linux tests" build/linux -j2 -LE e2e
    fi
    ctest_part "Linux end-to-end tests" build/linux -L e2e --repeat "until-fail:$repeat"
  else
    record "Linux tests" 1 "not run: the build failed"
  fi
fi

if [ "$run_windows" = 1 ]; then
  windows_built=0
  part "Windows build (mingw-w64)" build windows && windows_built=1
  if [ "$windows_built" = 1 ]; then
    source scripts/wine-env.sh "$PWD/build/wine"
    # Each display gets a fresh wineserver: one started for another display (or
    # none) keeps its desktop there, and new windows cannot be created.
    fresh_wineserver() {
      wineserver -k 2>/dev/null || true
      wineserver -w 2>/dev/null || true
    }
    under_display() {
      fresh_wineserver
      timeout 600 xvfb-run -a -s "-screen 0 1400x900x24 -noreset" "$@"
    }
    # wine_run <name> <script arguments...>: a launcher.exe run, $repeat times
    # (up to its first failure).
    wine_run() {
      local name=$1 i code=0
      shift
      echo "== $name"
      for ((i = 1; i <= repeat; i++)); do
        [ "$repeat" -gt 1 ] && echo "-- run $i of $repeat"
        under_display bash "$@" || {
          code=$?
          break
        }
      done
      record "$name" "$code" "$([ "$code" -ne 0 ] && [ "$repeat" -gt 1 ] && echo "run $i of $repeat")"
    }
    if [ "$e2e_only" = 0 ]; then
      gtest_part "Windows unit tests under Wine" wine build/windows/bin/unit_tests.exe
      gtest_part "Windows service tests under Wine" wine build/windows/bin/service_tests.exe
      gtest_part "Windows back end tests under Wine + Xvfb" \
        under_display wine build/windows/bin/win32_ui_tests.exe
    fi
    if [ "$linux_built" = 1 ]; then
      devsite=build/linux/bin/devsite
      wine_run "launcher.exe start-up" scripts/wine-e2e.sh build/windows "" "$devsite"
      wine_run "launcher.exe settings file" scripts/wine-e2e.sh build/windows "" "$devsite" settings
      wine_run "launcher.exe cache clearing" scripts/wine-commands-e2e.sh build/windows "$devsite"
      wine_run "launcher.exe without the browser control" scripts/wine-nobrowser-e2e.sh build/windows
      wine_run "launcher.exe hand-over to the game window" scripts/wine-game-e2e.sh build/windows \
        "$PWD/build/wine-game" "$devsite"
      wine_run "folder edition's launcher.exe and service" scripts/wine-folder-e2e.sh build/windows \
        "$PWD/build/wine-folder" "$devsite"
      wine_run "air edition's launcher.exe (launcher mode 6)" scripts/wine-air-e2e.sh build/windows \
        "$PWD/build/wine-air" "$devsite"
      for update_case in restart atexit readonly locked; do
        wine_run "launcher.exe updating itself ($update_case)" scripts/wine-update-e2e.sh \
          "$update_case" build/windows "$devsite" "$PWD/build/wine-update"
      done
      wine_run "anim edition's desktop animation" scripts/wine-animation-e2e.sh build/windows "$devsite"
      wine_run "code-signed launcher.exe takes its own publisher's builds only" \
        scripts/wine-authenticode-e2e.sh build/windows build/linux/bin/launcher-release "$devsite" \
        "$PWD/build/wine-authenticode"
      # The login screen at 200 % needs a screen of 2398 x 1406 and more.
      echo "== launcher.exe at 96, 120, 144 and 192 DPI"
      code=0
      for ((i = 1; i <= repeat; i++)); do
        fresh_wineserver
        timeout 600 xvfb-run -a -s "-screen 0 2560x1600x24 -noreset" bash scripts/wine-dpi-e2e.sh \
          build/windows "$devsite" "$PWD/build/wine-dpi" || {
          code=$?
          break
        }
      done
      record "launcher.exe at 96, 120, 144 and 192 DPI" "$code"
    else
      record "launcher.exe runs under Wine" 1 "not run: they need the Linux build's development site"
    fi
    fresh_wineserver
  else
    record "Windows tests" 1 "not run: the build failed"
  fi
fi

echo
echo "== Summary ($(($(date +%s) - start)) s)"
printf '  %s\n' "${summary[@]}"
if [ "$failed" -ne 0 ]; then
  echo "== Some parts FAILED"
  exit 1
fi
echo "== All tests passed"
