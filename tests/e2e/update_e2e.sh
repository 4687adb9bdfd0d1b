#!/usr/bin/env bash
# End-to-end self-update of the Linux launcher from the development site,
# inside an X server (xvfb-run). Usage:
#   update_e2e.sh <case> <launcher> <devsite> <scratch folder>
# Cases:
#   restart  the site announces a new build with restart mode 2: the launcher
#            downloads it, the replacement script puts it in place and starts
#            it, and the new build finds itself up to date
#   sigterm  restart mode 1, SIGTERM while the question is up: the launcher
#            ends within seconds through its exit steps, which replace the
#            executable without restart
#   atexit   restart mode 1, the question answered with Cancel: the launcher
#            goes on, and the replacement happens, without restart, when it ends
# The launcher runs from a copy in the scratch folder (it is replaced), with
# TMPDIR a folder named AWKWARD_TEMP_NAME (blank, '&', '%', non-ASCII), where
# the replacement script, its log and the downloads live. Every step is
# bounded in time; every process started here is stopped on the way out.
set -uo pipefail

case_name=$1
launcher=$2
devsite=$3
work=$4
site="http://127.0.0.1:18090"
source "$(dirname "$0")/../../scripts/e2e-common.sh"
# The names the launcher's edition gives its files and windows (EDITION_LOG, ...).
eval "$("${EDITION_NAMES:?names the edition_names program of the launcher under test}")"

fresh_scratch_folder "$work" "$AWKWARD_TEMP_NAME"
mkdir -p "$work/app" "$work/site/download"
log="$TMPDIR/$EDITION_LOG"
app="$work/app/launcher"

pids=()
# Every program run from the scratch folder ends with the run: the launchers
# and the service that an edition with the client folder switch starts.
cleanup() {
  pkill -TERM -f "^$work/" 2>/dev/null
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  sleep 0.5
  pkill -KILL -f "^$work/" 2>/dev/null
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
}
trap cleanup EXIT

e2e_run=$case_name

cp "$launcher" "$app"
# The new build: the same program with a marker appended, so its checksum differs.
cp "$launcher" "$work/site/download/launcher-new"
printf '\nnew build 1.0.9.0\n' >> "$work/site/download/launcher-new"
new_crc=$(crc32_of "$work/site/download/launcher-new")
mode=2
[ "$case_name" = atexit ] || [ "$case_name" = sigterm ] && mode=1
printf '1.0.9.0|%s|%s|%s/download/launcher-new' "$new_crc" "$mode" "$site" > "$work/site/version.txt"

wait_for 20 port_free 18090 || fail "port 18090 is in use by another program"
"$devsite" --port 18090 --root "$work/site" > "$work/devsite.out" 2>&1 &
pids+=($!)
wait_for 10 curl -sf -o /dev/null "$site/mini/login.html?" || fail "the development site did not start"

(cd "$work/app" && exec "$app") > "$work/launcher.out" 2>&1 &
first=$!
pids+=($first)

case "$case_name" in
  restart)
    wait_for 60 logged "restartWithBatKillCopy(1):" || fail "no replacement with restart"
    wait_for 30 cmp -s "$app" "$work/site/download/launcher-new" || fail "the executable was not replaced"
    # The new build runs and checks itself against the site: up to date now.
    wait_for 60 logged "initloaclparam(1):1.0.9.0:1.0.9.0:$new_crc" || fail "the new build did not start"
    wait_for 60 logged "版本检查通过,并且修改配置文件:$new_crc:$new_crc" || fail "the new build is not up to date"
    kill -0 "$first" 2>/dev/null && fail "the old launcher is still running"
    no_downloads() { ! compgen -G "$TMPDIR/aa_*.$EDITION_TAG.kestro.tmp" >/dev/null; }
    wait_for 10 no_downloads || fail "download files were left behind"
    ;;
  atexit)
    wait_for 60 logged "版本更新结果:7:新版本更新完成,需要立即重启" || fail "no question state"
    # The question: answer Cancel (Escape) in the message box.
    wait_for 30 xdotool search --name "提示" >/dev/null || fail "no question box"
    sleep 0.5
    # No window manager: give the box the keyboard focus, then press Escape.
    xdotool search --name "提示" | while read -r w; do
      xdotool windowfocus "$w" 2>/dev/null
      xdotool key Escape
    done
    sleep 1
    cmp -s "$app" "$launcher" || fail "replaced before the program ended"
    kill -TERM "$first"
    wait_for 30 logged "doCopyOnExit()" || fail "no replacement at exit"
    wait_for 30 cmp -s "$app" "$work/site/download/launcher-new" || fail "the executable was not replaced at exit"
    sleep 2
    pgrep -f "^$app" >/dev/null && fail "the launcher was restarted"
    # One start of the launcher, and one of its desktop animation's copy in an edition with it.
    [ "$(logged_times 'initloaclparam(')" = $((1 + EDITION_DESKTOP_ANIMATION)) ] ||
      fail "a second launcher ran"
    ;;
  sigterm)
    wait_for 60 logged "版本更新结果:7:新版本更新完成,需要立即重启" || fail "no question state"
    wait_for 30 xdotool search --name "提示" >/dev/null || fail "no question box"
    sleep 0.5
    kill -TERM "$first"
    # The question does not hold up the end: the process is gone within seconds.
    wait_for 5 bash -c "! kill -0 $first 2>/dev/null" || fail "the launcher still runs 5 s after SIGTERM"
    logged "doCopyOnExit()" || fail "the exit steps did not run"
    wait_for 30 cmp -s "$app" "$work/site/download/launcher-new" || fail "the executable was not replaced at exit"
    sleep 2
    pgrep -f "^$app" >/dev/null && fail "the launcher was restarted"
    ;;
  *) fail "unknown case" ;;
esac
echo "PASS [$case_name]"
