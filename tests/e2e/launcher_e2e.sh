#!/usr/bin/env bash
# End-to-end checks of the Linux launcher against the development site, run
# inside an X server (xvfb-run). Usage:
#   launcher_e2e.sh <case> <launcher> <devsite> <scratch folder>
# Cases:
#   skeleton  start-up order in the log, the login page loaded, both windows placed on
#             each other, the screenshot shows the picture's outline and the page
#   drag      dragging the picture moves the background and the login window follows
#   sigterm   SIGTERM ends the launcher through its message loop and exit steps (code 0)
#   sharedtmp TMPDIR is shared by all users (mode 1777): the launcher keeps its log and its
#             update state file in a folder of its user's alone inside it (mode 0700) and
#             puts nothing directly into the shared one. The update check runs (the site
#             announces the launcher's own checksum), so the state file is written.
#   settings  a settings file of this build beside the launcher: its login page (one that
#             fails its first two requests, then loads by itself and shows) and its
#             ad-report address, with "{@mac}" in mixed letter case filled with the machine
#             identity as the site receives it; the ad report's line; the file rewritten
#             (run_1=0, pm_1 as read); the desktop entry in the XDG desktop folder
#   lateserver  the site comes up only after the launcher's first load of the login page
#             failed at the network level: the page monitor's reload loads it, and the page
#             runs (it reports its account field to the site) without the player doing anything
#   oneshot   a settings file of another build with a one-shot address: the first run
#             loads the one-shot page, asks the Flash question for the site's old plug-in
#             verdict (answered OK with the keyboard: the download page is opened) and
#             rewrites the file with the compiled address; the second run loads the
#             compiled login page
# Everything runs in the scratch folder (TMPDIR, HOME); each step is bounded in time and
# every process started here is stopped on the way out.
set -uo pipefail

case_name=$1
launcher=$2
devsite=$3
work=$4
port=18090
site="http://127.0.0.1:${port}"

source "$(dirname "$0")/../../scripts/e2e-common.sh"
# The names the launcher's edition gives its files and windows (EDITION_LOG, ...).
eval "$("${EDITION_NAMES:?names the edition_names program of the launcher under test}")"
# With the client folder switch on in launcher mode 5, a settings file beside the
# launcher makes its folder the client folder, where the service is then written
# and runs (the folder edition's own run covers that): the settings cases are
# skipped (77 tells ctest).
if [ "$case_name" = settings ] || [ "$case_name" = oneshot ]; then
  [ "$EDITION_CLIENT_FOLDER_SWITCH" = 1 ] && [ "$EDITION_LAUNCHER_MODE" = 5 ] &&
    { echo "SKIP [$case_name]: client folder switch on"; exit 77; }
fi
fresh_scratch_folder "$work"
files="$TMPDIR"
launcher_args=(noupdate=1)
devsite_args=()
if [ "$case_name" = sharedtmp ]; then
  chmod 1777 "$TMPDIR"
  files="$TMPDIR/kestro-launcher-$(id -u)"
  launcher_args=()
  # CRC-32 of a file as the launcher writes it: gzip's trailer carries it.
  own_crc=$(gzip -c "$launcher" | tail -c8 | od -An -tx4 -N4 | tr -d ' \n')
  mkdir -p "$work/site"
  printf '%s|%s|1|%s/download/none' "$EDITION_VERSION" "$own_crc" "$site" >"$work/site/version.txt"
  devsite_args=(--root "$work/site")
fi
log="$files/$EDITION_LOG"
app=$launcher
settings_file=""
if [ "$case_name" = settings ] || [ "$case_name" = oneshot ]; then
  # The launcher runs from a folder of its own, where its settings file lies.
  mkdir -p "$work/app" "$work/bin"
  app="$work/app/launcher"
  cp "$launcher" "$app"
  settings_file="$work/app/$EDITION_SETTINGS"
  # The desktop's opener is replaced by one that notes what it was asked to open.
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s/opened.txt"\n' "$work" >"$work/bin/xdg-open"
  chmod +x "$work/bin/xdg-open"
  export PATH="$work/bin:$PATH"
fi
case "$case_name" in
settings)
  cat >"$settings_file" <<INI
[setup]
pmver=${EDITION_STAMP}
pm=${site}/mini/login.html?scenario=flakylogin&pid=fromfile&mac={@MaC}
adurl=${site}/adreport.php?mac={@mac}&pmid={@PMID}
pmid=p42
INI
  # A desktop folder of another name, as user-dirs.dirs gives it.
  mkdir -p "$XDG_CONFIG_HOME" "$HOME/桌面"
  echo 'XDG_DESKTOP_DIR="$HOME/桌面"' >"$XDG_CONFIG_HOME/user-dirs.dirs"
  ;;
oneshot)
  cat >"$settings_file" <<INI
[setup]
pmver=20140221
pm=${site}/mini/login.html?pid=oldbuild
run_1=1
pm_1=${site}/mini/login.html?pid=once&mac={@MAC}
INI
  devsite_args=(--scenario oldflash)
  ;;
esac

trap stop_started EXIT

e2e_run=$case_name
# The log's messages, without their time stamps and line ends.
messages() { tr -d '\r' <"$log" | cut -c21-; }

# The hosts are compiled in as 127.0.0.1:18090: the site must get that port.
wait_for 20 port_free "$port" || fail "port $port is in use by another program"
start_site() {
  "$devsite" --port "$port" "${devsite_args[@]}" >"$work/devsite.out" 2>&1 &
  pids+=($!)
  wait_for 10 site_up mini/login.html? || fail "the development site did not answer"
}
[ "$case_name" = lateserver ] || start_site

"$app" "${launcher_args[@]}" >"$work/launcher.out" 2>&1 &
launcher_pid=$!
pids+=($launcher_pid)
if [ "$case_name" = lateserver ]; then
  # No server yet: the first load fails at the network level, with no page,
  # and the monitor's reload tries again by itself.
  wait_for 30 logged "timer check login do:Refresh" || fail "the monitor did not reload"
  start_site
fi
wait_for 60 page_shown --placed || fail "the login page did not finish loading"

# The colour of a screen pixel as "r g b".
pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 rgb:- | od -An -tu1 | tr -s ' ' | sed 's/^ //'
}

# The load is reported before the web process has painted: the login page's
# card in the middle of the browser (the picture is darker there).
card_shown() {
  local bx by b
  IFS='x+' read -r _ _ bx by <<<"$(geometry_of TDLGBG)"
  read -r _ _ b <<<"$(pixel $((bx + 299 + 423)) $((by + 189 + 243)))"
  [ "${b:-0}" -gt 50 ]
}

case "$case_name" in
skeleton)
  # Start-up and first show, in this order.
  expected=(
    "initloaclparam("
    "app param:"
    "config ini:[iesetup]"
    "back web window size:299,189,847,487"
    "setwindowpos!"
    "call LoginWeb:${site}/mini/login.html?"
    "LoginWeb:${site}/mini/login.html?"
    "timer check start"
    "login DownloadBegin"
    "login DownloadComplete==1"
    "login DownloadOk[4,"
    "timer check stop"
    "timer check login DownloadOk(show_web):state===============2"
    "web window size:299,189,847,487"
  )
  line=0
  for text in "${expected[@]}"; do
    found=$(grep -nF -- "$text" "$log" | awk -F: -v after="$line" '$1 > after { print $1; exit }')
    [ -n "$found" ] || fail "log line '$text' missing or out of order"
    line=$found
  done

  # The X server applies moves and sizes as they come: wait for both windows.
  placed() { [[ "$(geometry_of TDLGBG)" == 1199x703+* ]] && [ "$(geometry_of TDLGBG)" = "$(geometry_of Tpxwloginfrm)" ]; }
  wait_for 5 placed ||
    fail "background window at '$(geometry_of TDLGBG)' (expected 1199x703), login window at '$(geometry_of Tpxwloginfrm)'"
  bg=$(geometry_of TDLGBG)

  IFS='x+' read -r _ _ x y <<<"$bg"
  wait_for 15 card_shown || fail "the login page does not show in the browser"
  import -window root "$work/login-screen.png" || fail "no screenshot"
  # Outside the outline (the picture's transparent corner) the root shows through.
  [ "$(pixel $((x + 3)) $((y + 3)))" = "0 0 0" ] || fail "the picture's corner is not cut out"
  # The title banner is the picture's.
  read -r r g b <<<"$(pixel $((x + 560)) $((y + 120)))"
  [ "$r" -gt 60 ] || fail "no picture under the title ($r $g $b)"
  ;;

drag)
  before=$(geometry_of TDLGBG)
  IFS='x+' read -r _ _ x y <<<"$before"
  # Press on the title banner, move by (-120, +40), release.
  xdotool mousemove $((x + 560)) $((y + 120)) mousedown 1
  for step in 1 2 3 4; do
    xdotool mousemove $((x + 560 - 30 * step)) $((y + 120 + 10 * step))
    sleep 0.1
  done
  xdotool mouseup 1
  moved() { [ "$(geometry_of TDLGBG)" = "1199x703+$((x - 120))+$((y + 40))" ]; }
  wait_for 5 moved || fail "background at $(geometry_of TDLGBG), expected a move by -120,+40"
  follows() { [ "$(geometry_of Tpxwloginfrm)" = "$(geometry_of TDLGBG)" ]; }
  wait_for 5 follows || fail "login window at $(geometry_of Tpxwloginfrm) did not follow"
  ;;

sigterm)
  kill -TERM "$launcher_pid"
  exited() { ! kill -0 "$launcher_pid" 2>/dev/null; }
  wait_for 15 exited || fail "the launcher did not end within 15 s of SIGTERM"
  wait "$launcher_pid"
  code=$?
  # Killed by the signal's default action the code would be 143: 0 means the
  # message loop ended and the exit steps ran.
  [ "$code" -eq 0 ] || fail "exit code $code"
  [ -z "$(geometry_of TDLGBG)" ] || fail "the background window outlived the process"
  ;;

lateserver)
  page_ran() { [ -n "$(curl -s --max-time 2 "$site/where?id=username")" ]; }
  wait_for 10 page_ran || fail "the login page was shown but did not run"
  ;;

sharedtmp)
  wait_for 30 logged "版本更新结果:" || fail "the update check did not finish"
  logged "版本更新结果:2:" || fail "the update check did not pass"
  [ "$(stat -c '%a %u %F' "$files")" = "700 $(id -u) directory" ] ||
    fail "private folder: $(stat -c '%a %u %F' "$files")"
  state="$files/$EDITION_STATE"
  grep -q "^lastmd5=$own_crc" "$state" || fail "state file: $(cat "$state" 2>&1)"
  grep -q '^forcecopy=0' "$state" || fail "state file: $(cat "$state")"
  # Nothing else of the launcher's lies in the shared folder, and nothing is
  # left beside the state file by its saves.
  others=$(find "$TMPDIR" -mindepth 1 -maxdepth 1 ! -name "kestro-launcher-$(id -u)")
  [ -z "$others" ] || fail "in the shared folder: $others"
  leftovers=$(find "$files" -mindepth 1 -name '.*')
  [ -z "$leftovers" ] || fail "left beside the saved files: $leftovers"
  ! grep -q 'is not used' "$work/launcher.out" || fail "refused: $(cat "$work/launcher.out")"
  ;;

settings)
  id=$(machine_identity)
  logged "app param:($work/app/):($id)" || fail "client folder or machine identity: $(grep -F 'app param:' "$log")"
  page="${site}/mini/login.html?scenario=flakylogin&pid=fromfile&mac=${id}"
  messages | has -xF "LoginWeb:$page" ||
    fail "the settings file's login page with the identity was not loaded"
  # The site answered 503 twice; the monitor reloaded the page by itself.
  refreshes=$(grep -cF "timer check login do:Refresh" "$log")
  [ "$refreshes" -ge 1 ] || fail "the failed login page was not loaded again"
  grep -qF "login url(${page}) error:503" "$log" || fail "the failed requests were not seen"
  last_refresh=$(grep -nF "timer check login do:Refresh" "$log" | tail -1 | cut -d: -f1)
  tail -n +"$last_refresh" "$log" | has -F "login DownloadOk[4,0]" ||
    fail "the page did not complete after the reload"
  wait_for 15 card_shown || fail "the reloaded login page does not show in the browser"
  # The ad report reached the site with the identity and the promotion id
  # filled in, and the site's answer (the values it received) is logged.
  wait_for 10 logged "sendad:${site}/adreport.php?mac=${id}&pmid=p42:ok mac=${id} pmid=p42" ||
    fail "ad report: $(grep -F 'sendad:' "$log")"
  # The file is rewritten: its own values (placeholders kept), the stamp of
  # this build, the one-shot request spent.
  wait_for 10 file_has_lines "$settings_file" "pmver=$EDITION_STAMP" \
    "pm=${site}/mini/login.html?scenario=flakylogin&pid=fromfile&mac={@MaC}" \
    "adurl=${site}/adreport.php?mac={@mac}&pmid={@PMID}" "pmid=p42" "run_1=0" \
    "pm_1=${site}/mini/login.html?scenario=flakylogin&pid=fromfile&mac={@MaC}" ||
    fail "settings file: $(cat "$settings_file")"
  # The desktop entry in the XDG desktop folder, starting this launcher.
  entry="$HOME/桌面/$EDITION_LAUNCHER_TITLE.desktop"
  wait_for 10 test -x "$entry" || fail "no desktop entry: $(ls -la "$HOME/桌面" 2>&1)"
  grep -qxF "Exec=$app" "$entry" || fail "desktop entry: $(cat "$entry")"
  grep -qxF "Name=$EDITION_LAUNCHER_TITLE" "$entry" || fail "desktop entry: $(cat "$entry")"
  ;;

oneshot)
  id=$(machine_identity)
  logged "LoginWeb:${site}/mini/login.html?pid=once&mac=${id}" || fail "the one-shot page was not loaded"
  logged "pid=oldbuild" && fail "the other build's login page was used"
  wait_for 10 file_has_lines "$settings_file" "pmver=$EDITION_STAMP" "pm=${site}/mini/login.html?" \
    "run_1=0" "pm_1=${site}/mini/login.html?pid=once&mac={@MAC}" ||
    fail "settings file: $(cat "$settings_file")"
  # The old plug-in's verdict asks the question; OK is chosen with the keyboard
  # (Cancel is the default button: Tab moves to OK).
  verdict="${site}/flashplayer/download.html?fls_v=11.2&fls_rv=11,2,202,235%20debug"
  wait_for 30 logged "checkflashver url:${verdict}" || fail "no Flash verdict"
  wait_for 15 xdotool search --name "^提示$" >/dev/null || fail "no Flash question"
  logged "setwindowpos on messagebox!" || fail "the question did not keep the windows below it"
  sleep 0.5
  box=$(xdotool search --name "^提示$" | sed -n 1p)
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key --window "$box" Tab Return
  opened() { [ -s "$work/opened.txt" ]; }
  wait_for 10 opened || fail "the download page was not opened"
  [ "$(cat "$work/opened.txt")" = "$verdict" ] || fail "opened: $(cat "$work/opened.txt")"
  gone() { ! xdotool search --name "^提示$" >/dev/null; }
  wait_for 5 gone || fail "the question is still up"

  # The second run: the request is spent and the compiled address stays.
  kill -TERM "$launcher_pid"
  exited() { ! kill -0 "$launcher_pid" 2>/dev/null; }
  wait_for 15 exited || fail "the first run did not end"
  rm -f "$log" "$work/opened.txt"
  "$app" "${launcher_args[@]}" >"$work/launcher2.out" 2>&1 &
  pids+=($!)
  wait_for 60 page_shown --placed || fail "the second run's login page did not finish loading"
  messages | has -xF "LoginWeb:${site}/mini/login.html?" ||
    fail "the second run did not load the compiled login page"
  logged "pid=once" && fail "the one-shot page was loaded again"
  ;;

*)
  fail "unknown case"
  ;;
esac
echo "PASS [$case_name]"
