#!/usr/bin/env bash
# End-to-end checks of the test editions that switch on what orvu leaves off,
# with the Linux launcher and WebKit under an X server (xvfb-run) against the
# development site. Usage:
#   editions_e2e.sh <case> <launcher of the edition> <devsite> <scratch folder>
# Cases:
#   folder  the folder edition (client folder switch on, launcher mode 5), alone in a folder
#           of its own: the client folder is made in the user's data folder (the one fixed
#           "drive"), the settings file is created there, both service builds are written
#           there runnable, and the one for the newer runtime runs from there and listens on
#           its main and policy ports; the login page loads
#   air     the air edition (launcher mode 6, client folder switch on) beside a stand-in for
#           the maker's updater program: the settings file beside it is read twice, the AIR
#           login page is loaded with the machine identity filled in (not the login page),
#           the AIR update movie is written beside the launcher and no desktop entry is made;
#           the AIR page goes on to its AIR game-boot address, which starts the updater with
#           the address as one argument, and the launcher ends
#   passthrough  the air edition's AIR login page goes on to a game-boot address with the
#           pass-through marker: outside launcher mode 5 it loads in the login browser, the
#           login screen stays and the game window stays hidden, yet the zone is read
# Everything runs in the scratch folder (TMPDIR, HOME); each step is bounded in time and
# every process started here, the service included, is stopped on the way out.
set -uo pipefail

case_name=$1
launcher=$2
devsite=$3
work=$4
port=18090
site="http://127.0.0.1:${port}"
service_ports=(8485 8586)
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../../scripts/e2e-common.sh"
# The names the launcher's edition gives its files and windows (EDITION_LOG, ...).
eval "$("${EDITION_NAMES:?names the edition_names program of the launcher under test}")"
fresh_scratch_folder "$work"
mkdir -p "$work/app"
log="$TMPDIR/$EDITION_LOG"
app="$work/app"
cp "$launcher" "$app/launcher"

trap stop_started EXIT

e2e_run=$case_name
# The process running the program at this path (its executable's link), if any.
process_of() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$1" ] && { echo "${p#/proc/}"; return 0; }
  done
  return 1
}

start_site() {
  wait_for 20 port_free "$port" || fail "port $port is in use by another program"
  "$devsite" --port "$port" "$@" >>"$work/devsite.out" 2>&1 &
  pids+=($!)
  wait_for 10 site_up || fail "the development site did not answer"
}
start_launcher() {
  (cd "$app" && exec "$app/launcher" noupdate=1) >>"$work/launcher.out" 2>&1 &
  launcher_pid=$!
  pids+=($launcher_pid)
}

id=$(machine_identity)
case "$case_name" in
folder)
  # The service's fixed ports must be free, or the run would test another copy.
  for p in "${service_ports[@]}"; do
    wait_for 20 port_free "$p" || fail "port $p is in use by another program"
  done
  start_site
  start_launcher
  folder="$XDG_DATA_HOME/$EDITION_CLIENT_FOLDER/"
  wait_for 30 test -x "${folder}$EDITION_SERVICE_NEW" || fail "no service build in $folder: $(ls -la "$folder" 2>&1)"
  # Whatever fails from here on, the service started by the launcher ends with the run.
  wait_for 10 process_of "${folder}$EDITION_SERVICE_NEW" >/dev/null || fail "the service is not running"
  service_pid=$(process_of "${folder}$EDITION_SERVICE_NEW")
  pids+=($service_pid)
  [ "$(readlink "/proc/$service_pid/cwd")/" = "$folder" ] ||
    fail "the service runs in $(readlink "/proc/$service_pid/cwd")"
  for p in "${service_ports[@]}"; do
    wait_for 10 listening "$p" || fail "the service does not listen on port $p"
  done
  logged -x "app param:(${folder}):(${id})" || fail "client folder: $(grep -F 'app param:' "$log")"
  wait_for 10 cmp -s "${folder}$EDITION_SERVICE_OLD" "${folder}$EDITION_SERVICE_NEW" ||
    fail "the older runtime's build is missing or differs: $(ls -la "$folder")"
  [ -x "${folder}$EDITION_SERVICE_OLD" ] || fail "the older runtime's build is not runnable"
  # The settings file is created in the client folder by the set-up's writes.
  wait_for 10 file_has_lines "${folder}$EDITION_SETTINGS" "pmver=$EDITION_STAMP" \
    "pm=${site}/mini/login.html?" "run_1=0" "pm_1=${site}/mini/login.html?" ||
    fail "settings file in $folder: $(cat "${folder}$EDITION_SETTINGS" 2>&1)"
  [ ! -e "$app/$EDITION_SETTINGS" ] || fail "a settings file was written beside the launcher"
  wait_for 60 page_shown || fail "the login page did not finish loading"
  logged -x "LoginWeb:${site}/mini/login.html?" || fail "another page was loaded"
  ;;

air)
  # A stand-in for the maker's updater program notes its arguments.
  printf '#!/bin/sh\nprintf "%%s\\n" "$#" "$@" > "$(dirname "$0")/updater-args.txt"\n' \
    >"$app/$EDITION_UPDATER"
  chmod +x "$app/$EDITION_UPDATER"
  start_site --scenario boot
  start_launcher
  air_page="${site}/mini/airlogin.html?mac=${id}"
  wait_for 30 logged -x "LoginWeb:${air_page}" ||
    fail "the AIR login page was not loaded: $(grep -F 'LoginWeb:' "$log")"
  # The page goes on to the AIR client: the updater gets the address.
  air_address="${site}/kestro_airgameboot.php?pid=orvu&qid=1001&thisdomain=127.0.0.1:${port}&zoneid=12&agent=dev"
  wait_for 30 test -s "$app/updater-args.txt" || fail "the updater program was not started"
  [ "$(sed -n 1p "$app/updater-args.txt")" = 1 ] || fail "the address was not one argument"
  [ "$(sed -n 2p "$app/updater-args.txt")" = "$air_address" ] ||
    fail "the updater got '$(sed -n 2p "$app/updater-args.txt")'"
  wait_for 10 bash -c "! kill -0 $launcher_pid 2>/dev/null" || fail "the launcher did not end"
  # The movie beside the launcher, byte for byte the edition's.
  cmp -s "$app/update.swf" "$here/../../editions/air/update.swf" || fail "update.swf: $(ls -la "$app")"
  # The settings file beside the launcher keeps the placeholder that the page got filled.
  file_has_lines "$app/$EDITION_SETTINGS" "pmver=$EDITION_STAMP" \
    "airpm=${site}/mini/airlogin.html?mac={@mac}" "run_1=0" ||
    fail "settings file beside the launcher: $(cat "$app/$EDITION_SETTINGS" 2>&1)"
  ! logged -x "LoginWeb:${site}/mini/login.html?" || fail "the login page was loaded as well"
  [ -z "$(find "$HOME" -name '*.desktop' 2>/dev/null)" ] || fail "a desktop entry was written"
  ;;

passthrough)
  touch "$app/$EDITION_UPDATER"
  start_site --scenario passthrough
  start_launcher
  boot="${site}/kestro_gameboot.php?zoneid=12&pid=orvu&qid=1001&iswd=1"
  wait_for 30 logged -x "login stop jumpurl:${boot}" ||
    fail "the pass-through address did not come: $(grep -F 'jumpurl' "$log")"
  # Not cancelled: the login browser loads the game page itself.
  loaded_after() { grep -A200 -F "login stop jumpurl:${boot}" "$log" | has "$1"; }
  wait_for 20 loaded_after 'login DownloadOk\[' || fail "the game page did not load in the login browser"
  sleep 1
  ! grep -qF "fix login stop jumpurl:" "$log" || fail "the address was handed to the game window"
  [ -n "$(xdotool search --onlyvisible --classname Tpxwloginfrm 2>/dev/null)" ] ||
    fail "the login window was hidden"
  [ -z "$(xdotool search --onlyvisible --classname Tpxwgamefrm 2>/dev/null)" ] ||
    fail "the game window was shown"
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "PASS [$case_name]"
