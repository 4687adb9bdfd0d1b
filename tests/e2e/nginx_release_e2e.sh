#!/usr/bin/env bash
# End-to-end run of a release served by a plain web server, inside an X
# server (xvfb-run):
#   nginx_release_e2e.sh <launcher> <release tool> <scratch folder>
# launcher-release publish writes the release folder for a newer build (the
# launcher with a marker appended, restart mode 2, signed with --key); nginx
# (Debian's nginx-light), started here on the update host's address
# (127.0.0.1:18090) with that folder as its root and stopped at the end,
# serves it as it is; the launcher asks nginx for the version page, takes the
# build from it, replaces itself, restarts, and the new build finds itself up
# to date. The launcher runs from a copy with a name of its own (the
# replacement script ends every program of the launcher's file name). Every
# step is bounded in time; only the processes started here (and those run
# from the scratch folder) are stopped on the way out.
set -uo pipefail

launcher=$1
tool=$2
work=$3
host="127.0.0.1:18090"
source "$(dirname "$0")/../../scripts/e2e-common.sh"
eval "$("${EDITION_NAMES:?names the edition_names program of the launcher under test}")"

fresh_scratch_folder "$work" "$AWKWARD_TEMP_NAME"
mkdir -p "$work/app" "$work/nginx/temp" "$work/www"
log="$TMPDIR/$EDITION_LOG"
app="$work/app/nginx-release-launcher"
new="$work/orvu-launcher-1.0.9.0"
trap stop_started EXIT

# report_nginx: the web server's error log, when a failing run has one.
report_nginx() {
  [ -f "$work/nginx/error.log" ] || return 0
  echo "---- nginx error log"
  cat "$work/nginx/error.log"
}
e2e_run="nginx release" e2e_report=report_nginx
nginx_program=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx_program" ] || fail "nginx is not installed (scripts/packages.sh: nginx-light)"

# The release folder.
cp "$launcher" "$app"
cp "$launcher" "$new"
printf '\nnew build 1.0.9.0\n' >>"$new"
new_crc=$(crc32_of "$new")
"$tool" keygen "$work/operator.pem" >"$work/public.hex" 2>"$work/keygen.out" || fail "keygen: $(cat "$work/keygen.out")"
address="http://$host/download/orvu-launcher-1.0.9.0"
"$tool" publish --key "$work/operator.pem" "$work/www" "$new" 1.0.9.0 "$address" 2 \
  >"$work/publish.out" 2>"$work/publish.err" || fail "publish: $(cat "$work/publish.err")"
page=$(tail -n1 "$work/publish.out")
page_path=${page#"$work/www/"}
[ -f "$page" ] || fail "publish wrote no version page: $(cat "$work/publish.out")"

# nginx, as an operator's update host would run it: the folder as its root.
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/temp/body;
  proxy_temp_path $work/nginx/temp/proxy;
  fastcgi_temp_path $work/nginx/temp/fastcgi;
  uwsgi_temp_path $work/nginx/temp/uwsgi;
  scgi_temp_path $work/nginx/temp/scgi;
  types { text/html html; }
  default_type application/octet-stream;
  server {
    listen $host;
    root $work/www;
  }
}
CONF
wait_for 20 port_free 18090 || fail "port 18090 is in use by another program"
"$nginx_program" -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" \
  >"$work/nginx.out" 2>&1 &
nginx_pid=$!
pids+=($nginx_pid)
wait_for 10 curl -sf -o /dev/null "http://$host/$page_path" || fail "nginx did not serve the version page: $(cat "$work/nginx.out")"

# What nginx serves is what publish wrote: the answer (with the launcher's
# query), the build and its signature, byte for byte.
curl -sf "http://$host/$page_path?cldver=1_2" -o "$work/served-page" || fail "no version page with a query"
cmp -s "$work/served-page" "$page" || fail "the served answer differs from the folder's"
head -n1 "$page" | has -xF "1.0.9.0|$new_crc|2|$address" || fail "the version answer: $(cat "$page")"
curl -sf "$address" -o "$work/served-build" && cmp -s "$work/served-build" "$new" ||
  fail "nginx did not serve the build as it is"
curl -sf "$address.sig" -o "$work/served-build.sig" && cmp -s "$work/served-build.sig" "$new.sig" ||
  fail "nginx did not serve the signature beside the build"
"$tool" verify "$work/served-build" "$(head -n1 "$work/public.hex")" 1.0.9.0 >/dev/null 2>&1 ||
  fail "the served signature does not hold"

# The launcher updates from nginx.
(cd "$work/app" && exec "$app") >"$work/launcher.out" 2>&1 &
first=$!
pids+=($first)
wait_for 60 logged "restartWithBatKillCopy(1):" || fail "no replacement with restart"
wait_for 30 cmp -s "$app" "$new" || fail "the launcher was not replaced by the build nginx served"
wait_for 60 logged "initloaclparam(1):1.0.9.0:1.0.9.0:$new_crc" || fail "the new build did not start"
wait_for 60 logged "版本检查通过,并且修改配置文件:$new_crc:$new_crc" || fail "the new build is not up to date"
kill -0 "$first" 2>/dev/null && fail "the old launcher is still running"
# nginx answered the launcher's own requests: the page (twice: the old and the
# new build) and the build.
access() { has -E "$1" <"$work/nginx/access.log"; }
access "\"GET /$page_path\?cldver=[^ ]* HTTP/1\.[01]\" 200 " || fail "nginx saw no version request: $(cat "$work/nginx/access.log")"
access "\"GET /download/orvu-launcher-1\.0\.9\.0 HTTP/1\.[01]\" 200 " || fail "nginx saw no download of the build"
[ "$(grep -cE "GET /$page_path\?cldver=" "$work/nginx/access.log")" -ge 2 ] || fail "the new build did not ask nginx"
no_downloads() { ! compgen -G "$TMPDIR/aa_*.$EDITION_TAG.kestro.tmp*" >/dev/null; }
wait_for 10 no_downloads || fail "download files were left behind"

# nginx ends with the run.
kill -TERM "$nginx_pid"
wait_for 10 bash -c "! kill -0 $nginx_pid 2>/dev/null" || fail "nginx did not end"
wait_for 10 port_free 18090 || fail "nginx left its port open"
echo "PASS [nginx release]"
