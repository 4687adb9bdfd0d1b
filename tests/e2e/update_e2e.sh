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
# Failures, each of which leaves the old build running, byte for byte, with
# one extra start and no extra download (the restarted build reuses the kept
# download and asks about it instead of trying again at once):
#   readonly    the launcher's folder becomes read-only (a private mount
#               namespace: needs root, else skipped) while the player is asked
#               whether to update now; the player says yes. A launcher whose
#               folder is read-only at its start leaves updates to the package
#               system, so the folder turns read-only only after that.
#   fullfs      the launcher's folder is a small file system that holds the
#               launcher but not a second copy
#   exitsatonce the new build ends at once: the script puts the previous
#               build back and starts it
#   kill9       the launcher is killed (SIGKILL) three times while it
#               downloads; each later start goes on with what the killed run
#               kept (the site sees a Range request), a normal run at the end
#               fetches the rest, installs the build checked whole and
#               leaves no partial download (a stray one of an ended process
#               goes too)
# The restart case also runs another program of the launcher's file name
# elsewhere, which the replacement must leave alone.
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
# The file system cases mount over the launcher's folder in a mount namespace
# of their own: the test, the launcher and its script all see the same.
if [ "$case_name" = readonly ] || [ "$case_name" = fullfs ]; then
  if [ -z "${UPDATE_E2E_PRIVATE_MOUNTS:-}" ]; then
    [ "$(id -u)" = 0 ] || { echo "SKIP [$case_name]: a private mount namespace needs root"; exit 77; }
    UPDATE_E2E_PRIVATE_MOUNTS=1 exec unshare -m --propagation private bash "$0" "$@"
  fi
fi
# The names the launcher's edition gives its files and windows (EDITION_LOG, ...).
eval "$("${EDITION_NAMES:?names the edition_names program of the launcher under test}")"

fresh_scratch_folder "$work" "$AWKWARD_TEMP_NAME"
mkdir -p "$work/app" "$work/site/download"
log="$TMPDIR/$EDITION_LOG"
# A file name of its own: a replacement script of an older build run
# elsewhere on the machine ends every program named "launcher".
app="$work/app/update-launcher"

pids=()
# Every program run from the scratch folder ends with the run: the launchers
# and the service that an edition with the client folder switch starts.
# The recorded processes are signalled only while their id still holds the
# process that had it (started_at in e2e-common.sh): ids are reused.
cleanup() {
  local pid
  local -A alive=()
  for pid in "${pids[@]}"; do
    alive[$pid]=$(started_at "$pid")
    [ -n "${alive[$pid]}" ] || unset "alive[$pid]"
  done
  pkill -TERM -f "^$work/" 2>/dev/null
  for pid in "${!alive[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  sleep 0.5
  pkill -KILL -f "^$work/" 2>/dev/null
  for pid in "${!alive[@]}"; do
    [ "$(started_at "$pid")" = "${alive[$pid]}" ] && kill -KILL "$pid" 2>/dev/null
  done
  return 0
}
trap cleanup EXIT

e2e_run=$case_name
# running_from <executable>: a process runs that very file (/proc/<pid>/exe).
running_from() {
  local proc exe
  for proc in /proc/[0-9]*; do
    exe=$(readlink "$proc/exe" 2>/dev/null) || continue
    [ "${exe% (deleted)}" = "$1" ] && return 0
  done
  return 1
}
partials() {
  compgen -G "$TMPDIR/.aa_*.$EDITION_TAG.kestro.tmp.part*"
  compgen -G "$TMPDIR/aa_*.$EDITION_TAG.kestro.tmp.part*"
  true
}
# The size of a run's partial download (0 when there is none yet).
part_size() { stat -c %s "$TMPDIR/aa_$1.$EDITION_TAG.kestro.tmp.part" 2>/dev/null || echo 0; }

case "$case_name" in
  readonly)
    cp "$launcher" "$app"
    mount --bind "$work/app" "$work/app" || fail "cannot mount the launcher's folder"
    ;;
  fullfs)
    size=$(stat -c %s "$launcher")
    mount -t tmpfs -o size=$((size + 1024 * 1024)) full "$work/app" || fail "cannot mount a small file system"
    cp "$launcher" "$app" || fail "the launcher does not fit the small file system"
    ;;
  *) cp "$launcher" "$app" ;;
esac
# The new build: the same program with a marker appended, so its checksum
# differs; in exitsatonce a program that ends at once.
if [ "$case_name" = exitsatonce ]; then
  printf '#!/bin/sh\nexit 3\n' > "$work/site/download/launcher-new"
else
  cp "$launcher" "$work/site/download/launcher-new"
  printf '\nnew build 1.0.9.0\n' >> "$work/site/download/launcher-new"
fi
new_crc=$(crc32_of "$work/site/download/launcher-new")
mode=2
case "$case_name" in atexit | sigterm | readonly) mode=1 ;; esac
download_query=
[ "$case_name" = kill9 ] && download_query='?scenario=trickle&pause=50'
publish() {
  printf '1.0.9.0|%s|%s|%s/download/launcher-new%s' "$new_crc" "$mode" "$site" "$1" > "$work/site/version.txt"
}
publish "$download_query"

wait_for 20 port_free 18090 || fail "port 18090 is in use by another program"
"$devsite" --port 18090 --root "$work/site" > "$work/devsite.out" 2>&1 &
pids+=($!)
wait_for 10 curl -sf -o /dev/null "$site/mini/login.html?" || fail "the development site did not start"

start_launcher() {
  (cd "$work/app" && exec "$app") > "$work/launcher.out" 2>&1 &
  first=$!
  pids+=($first)
}
# Another program with the launcher's file name, in another folder.
mkdir -p "$work/other"
cp /bin/sleep "$work/other/$(basename "$app")"
"$work/other/$(basename "$app")" 600 &
namesake=$!
pids+=($namesake)

# After a failed replacement: the old build, byte for byte, runs again, once;
# it reuses the kept download (no second transfer), asks about it, and no
# further replacement or start follows.
expect_old_build_back() {
  wait_for 60 logged "新版本安装失败过1次,再试:$new_crc" || fail "the old build was not started again"
  cmp -s "$app" "$launcher" || fail "the executable is not the old build, byte for byte"
  wait_for 30 running_from "$app" || fail "the old build does not run"
  wait_for 60 bash -c "[ \$(grep -cF '版本更新结果:7:' \"$log\") -ge 1 ]" ||
    fail "the restarted build did not settle on the kept download"
  wait_for 30 logged "timer check login DownloadOk(show_web)" || fail "no login page after the failure"
  # Anything that would loop has had its time by now.
  sleep 3
  [ "$(logged_times 'restartWithBatKillCopy(')" = 1 ] || fail "the replacement was tried again"
  [ "$(logged_times '开始下载:')" = 1 ] || fail "the build was downloaded again"
  [ "$(logged_times '新版本安装失败过')" = 1 ] || fail "more than one extra start"
  cmp -s "$app" "$launcher" || fail "the executable changed"
  [ -e "$app.previous" ] && fail "the previous build was left beside the executable"
  compgen -G "$app.update-*" >/dev/null && fail "a partial copy was left beside the executable"
  compgen -G "$TMPDIR/aa_*.$EDITION_TAG.kestro.tmp" >/dev/null || fail "the download was not kept"
}

start_launcher

case "$case_name" in
  restart)
    wait_for 60 logged "restartWithBatKillCopy(1):" || fail "no replacement with restart"
    wait_for 30 cmp -s "$app" "$work/site/download/launcher-new" || fail "the executable was not replaced"
    # The new build runs and checks itself against the site: up to date now.
    wait_for 60 logged "initloaclparam(1):1.0.9.0:1.0.9.0:$new_crc" || fail "the new build did not start"
    wait_for 60 logged "版本检查通过,并且修改配置文件:$new_crc:$new_crc" || fail "the new build is not up to date"
    # It showed its login window: the script keeps it and drops the previous build.
    wait_for 60 logged "新版本启动成功:$new_crc" || fail "the new build did not confirm its start"
    wait_for 70 bash -c "[ ! -e \"$app.previous\" ]" || fail "the previous build was left beside the new one"
    cmp -s "$app" "$work/site/download/launcher-new" || fail "the new build was taken back"
    kill -0 "$first" 2>/dev/null && fail "the old launcher is still running"
    kill -0 "$namesake" 2>/dev/null || { wait "$namesake"; fail "another program of the launcher's file name was ended ($?)"; }
    no_downloads() { ! compgen -G "$TMPDIR/aa_*.$EDITION_TAG.kestro.tmp" >/dev/null; }
    wait_for 10 no_downloads || fail "download files were left behind"
    ;;
  readonly)
    wait_for 60 logged "版本更新结果:7:新版本更新完成,需要立即重启" || fail "no question state"
    wait_for 30 xdotool search --name "提示" >/dev/null || fail "no question box"
    mount -o remount,bind,ro "$work/app" || fail "cannot make the launcher's folder read-only"
    # The player answers OK (Enter): update now.
    sleep 0.5
    xdotool search --name "提示" | while read -r w; do
      xdotool windowfocus "$w" 2>/dev/null
      xdotool key Return
    done
    wait_for 60 logged "restartWithBatKillCopy(1):" || fail "no replacement with restart"
    wait_for 30 logged "replacement failed: copy file; the executable is unchanged" ||
      fail "the script did not say which step failed"
    # The old build runs again, once; in a folder it cannot write it leaves
    # updates to the package system, so nothing is tried a second time.
    wait_for 60 logged "self-update off: the package system updates this launcher" ||
      fail "the old build was not started again"
    wait_for 30 running_from "$app" || fail "the old build does not run"
    wait_for 30 logged "timer check login DownloadOk(show_web)" || fail "no login page after the failure"
    sleep 3
    cmp -s "$app" "$launcher" || fail "the executable is not the old build, byte for byte"
    [ "$(logged_times 'restartWithBatKillCopy(')" = 1 ] || fail "the replacement was tried again"
    [ "$(logged_times '开始下载:')" = 1 ] || fail "the build was downloaded again"
    [ "$(logged_times 'initloaclparam(')" = $((2 + EDITION_DESKTOP_ANIMATION)) ] ||
      fail "more than one extra start"
    compgen -G "$app.update-*" >/dev/null && fail "a partial copy was left beside the executable"
    compgen -G "$TMPDIR/aa_*.$EDITION_TAG.kestro.tmp" >/dev/null || fail "the download was not kept"
    kill -0 "$namesake" 2>/dev/null || fail "another program of the launcher's file name was ended"
    ;;
  fullfs)
    wait_for 60 logged "restartWithBatKillCopy(1):" || fail "no replacement with restart"
    wait_for 30 logged "replacement failed: copy file; the executable is unchanged" ||
      fail "the script did not say which step failed"
    expect_old_build_back
    kill -0 "$namesake" 2>/dev/null || fail "another program of the launcher's file name was ended"
    ;;
  exitsatonce)
    wait_for 60 logged "restartWithBatKillCopy(1):" || fail "no replacement with restart"
    wait_for 90 logged "new build did not show its login window; the previous build is put back" ||
      fail "the new build that ends at once was not taken back"
    expect_old_build_back
    ;;
  kill9)
    # Each run is killed while its download is in progress, with some of the
    # build in its partial file; each later start goes on from there.
    have=0
    for round in 1 2 3; do
      wait_for 60 bash -c "[ \$(stat -c %s '$TMPDIR/aa_$first.$EDITION_TAG.kestro.tmp.part' 2>/dev/null || echo 0) -gt $((have + 2)) ]" ||
        fail "round $round: no download in progress beyond $have bytes"
      kill -KILL "$first"
      wait_for 10 bash -c "! kill -0 $first 2>/dev/null" || fail "round $round: the launcher survived SIGKILL"
      have=$(part_size "$first")
      [ "$round" = 3 ] || start_launcher
    done
    [ -n "$(partials)" ] || fail "the last killed run left no partial download"
    [ "$(grep -c "^devsite: range /download/launcher-new bytes=" "$work/devsite.out")" -ge 2 ] ||
      fail "the restarted runs did not resume: $(cat "$work/devsite.out")"
    # A stray partial of an ended process, not on record, goes at the next start.
    stray="$TMPDIR/aa_999999999.$EDITION_TAG.kestro.tmp.part"
    printf 'stray' > "$stray"
    # A normal run: the site serves at full speed; the rest is fetched.
    publish ""
    start_launcher
    wait_for 60 logged "删除残留的下载文件:$stray" || fail "the stray partial download was not removed"
    wait_for 60 grep -q "^devsite: range /download/launcher-new bytes=$have- " "$work/devsite.out" ||
      fail "the normal run did not ask for the rest from byte $have: $(cat "$work/devsite.out")"
    wait_for 60 logged "继续下载:$have:" || fail "the normal run did not go on with the kept download"
    wait_for 60 logged "新版本下载完成:$new_crc:$new_crc" || fail "the resumed build was not checked whole"
    wait_for 60 logged "restartWithBatKillCopy(1):" || fail "no replacement with restart"
    wait_for 30 cmp -s "$app" "$work/site/download/launcher-new" || fail "the executable was not replaced"
    wait_for 60 logged "新版本启动成功:$new_crc" || fail "the new build did not confirm its start"
    [ -z "$(partials)" ] || fail "partial downloads were left: $(partials)"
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
