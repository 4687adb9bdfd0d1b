#!/usr/bin/env bash
# Runs every test: the Linux build's tests, then the Windows build's tests and
# launcher.exe runs under Wine, all of them CTest's (ctest -L, --repeat and
# --output-junit serve both build folders); this only orders them and
# summarises. Installs what it needs first. Both halves run to their ends
# even when a part fails; one summary at the end names each part, passed or
# failed (with the failing tests), and the exit code is non-zero when
# anything failed.
#
# Options, for finding tests that fail now and then:
#   --repeat N   run the end-to-end tests N times: ctest's e2e label with
#                --repeat until-fail:N in both build folders (each test
#                stops at its first failure)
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
# The GoogleTest cases that failed in the last ctest run of a build folder,
# for the programs that run as one test (the Windows suites under Wine).
gtest_failures() {
  local log="$1/Testing/Temporary/LastTest.log"
  [ -f "$log" ] && sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$log" | sort -u | tr '\n' ' ' | sed 's/ $//'
}
# ctest_part <name> <build folder> <ctest arguments...>
ctest_part() {
  local name=$1 dir=$2 code=0 failures cases=""
  shift 2
  echo "== $name"
  rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
  ctest --test-dir "$dir" --output-on-failure "$@" || code=$?
  failures=$(ctest_failures "$dir")
  # The Linux build's cases are tests of their own, named already.
  [ "$dir" = build/windows ] && [ "$code" -ne 0 ] && cases=$(gtest_failures "$dir")
  record "$name" "$code" "$failures${cases:+ ($cases)}"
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

# The Windows half is CTest's too (tests/wine, label wine): the suites, then
# the launcher.exe runs (label e2e), which talk to the Linux build's
# development site.
if [ "$run_windows" = 1 ]; then
  windows_built=0
  part "Windows build (mingw-w64)" build windows && windows_built=1
  if [ "$windows_built" = 1 ]; then
    if [ "$e2e_only" = 0 ]; then
      ctest_part "Windows tests under Wine" build/windows -L wine -LE e2e
    fi
    ctest_part "launcher.exe runs under Wine" build/windows -L e2e --repeat "until-fail:$repeat"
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
