#!/usr/bin/env bash
# End-to-end run under Wine of the folder edition's launcher.exe (client
# folder switch on, launcher mode 5): the settings file is created in the
# client folder C:\vtkngame\zqx\, both service builds are written there, and
# zqxhelper4.exe runs from there and listens on its main and policy ports.
# Run it under a display with the Wine environment set up:
#   source scripts/wine-env.sh <scratch>
#   xvfb-run -a -s "-screen 0 1400x900x24" bash scripts/wine-folder-e2e.sh <build dir> <scratch> \
#     [devsite program]
# The machine is made to look like a Windows one with the managed runtimes 2
# and 4 installed (their registry keys; the service builds here need none).
# Wine's drive Z: (the host's root) is reported as a network drive for the
# run, so that C: is the one fixed drive and the client folder is made there
# (both lie on one file system: their free space would be a tie that C: wins
# only while nothing else writes to it).
# The launcher is copied into the scratch folder, alone, so that the client
# folder is not its own folder.
set -euo pipefail
BIN="$1/bin"
WORK="$2"
DEVSITE="${3:-}"
LOG="$WINEPREFIX/drive_c/users/$(whoami)/Temp/aa_updateself_orvuzqx_log.txt"
FOLDER="$WINEPREFIX/drive_c/vtkngame/zqx"
source "$(dirname "$0")/wine-probe.sh"
source "$(dirname "$0")/e2e-common.sh"
e2e_run="folder e2e"

# The service's processes: the Wine processes whose command line names the
# build in the client folder.
service_pids() {
  local p found=1
  for p in /proc/[0-9]*; do
    tr '\0' ' ' 2>/dev/null <"$p/cmdline" | has -iF 'C:\vtkngame\zqx\zqxhelper4.exe' &&
      { echo "${p#/proc/}"; found=0; }
  done
  return $found
}
stop_service() {
  local pid
  for pid in $(service_pids); do kill "$pid" 2>/dev/null || true; done
}
drives_key='HKLM\Software\Wine\Drives'
cleanup() {
  stop_service
  wine reg delete "$drives_key" /v z: /f >/dev/null 2>&1 || true
  [ -n "${devsite:-}" ] && kill "$devsite" 2>/dev/null || true
  [ -n "${launcher:-}" ] && kill "$launcher" 2>/dev/null || true
}
trap cleanup EXIT

rm -rf "$WORK" "$FOLDER"
rm -f "$LOG"
mkdir -p "$WORK"
wine reg add "$drives_key" /v z: /t REG_SZ /d network /f >/dev/null 2>&1 ||
  fail "could not mark Z: as a network drive"
cp "$BIN/editions/folder/launcher.exe" "$WORK/launcher.exe"
for version in v2.0.50727 v4; do
  wine reg add "HKLM\\SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\$version" /f >/dev/null 2>&1 ||
    fail "could not add the runtime key $version"
done
# Wine reads the drive types when it starts: a fresh wineserver takes the mark.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
for port in 8485 8586; do
  wait_for 20 port_free "$port" || fail "port $port is in use by another program"
done

if [ -n "$DEVSITE" ] && [ -x "$DEVSITE" ]; then
  wait_for 20 port_free 18090 || fail "port 18090 is in use by another program"
  "$DEVSITE" --port 18090 >/dev/null 2>&1 &
  devsite=$!
fi
wine "$WORK/launcher.exe" "noupdate=1" 2>"$LAUNCHER_ERR" &
launcher=$!

wait_log 'app param:(C:\vtkngame\zqx\):('
grep -aqF 'check has dir:' "$LOG" && fail "a client folder was found, not made: $(grep -aF 'check has dir:' "$LOG")"
wait_for 10 test -d "$FOLDER" || fail "the client folder was not made on C:"
wait_for 20 listening 8485 || fail "nothing listens on the service's main port"
wait_for 10 listening 8586 || fail "nothing listens on the service's policy port"
wait_for 10 service_pids >/dev/null || fail "no zqxhelper4.exe runs from the client folder"
# Both builds written whole: the carried program (this build's zqxhelper.exe, stripped).
wait_for 10 cmp -s "$FOLDER/zqxhelper.exe" "$FOLDER/zqxhelper4.exe" ||
  fail "the builds differ: $(ls -la "$FOLDER")"
[ "$(head -c2 "$FOLDER/zqxhelper.exe")" = MZ ] || fail "zqxhelper.exe is no program: $(ls -la "$FOLDER")"
wait_for 10 file_has_lines "$FOLDER/orvu_pm_config.ini" "pmver=201406101653" \
  "pm=http://127.0.0.1:18090/mini/login.html?" "run_1=0" ||
  fail "settings file in the client folder: $(cat "$FOLDER/orvu_pm_config.ini" 2>&1)"
[ ! -e "$WORK/orvu_pm_config.ini" ] || fail "a settings file was written beside the launcher"
echo "folder e2e: service (process $(service_pids | tr '\n' ' ')) listening on 8485 and 8586 from C:\\vtkngame\\zqx\\"

close_window Tpxwloginfrm || fail "could not close the login window"
for _ in $(seq 200); do kill -0 "$launcher" 2>/dev/null || break; sleep 0.1; done
kill -0 "$launcher" 2>/dev/null && fail "launcher still running after the login window closed"
# The service outlives the launcher; the run ends it.
stop_service
wait_for 10 port_free 8485 || fail "the service did not end"
echo "folder e2e: ok"
