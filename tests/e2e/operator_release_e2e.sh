#!/usr/bin/env bash
# End-to-end run of an operator's release, inside an X server (xvfb-run):
#   operator_release_e2e.sh <release tool> <devsite> <source folder> <scratch folder>
#                           <build folder> [cmake configure arguments...]
# As the README's Operators section says it:
#  1. launcher-release keygen makes the signing key (its file of mode 0600);
#  2. the orvu edition is built with its public key (-DUPDATE_SIGNING_KEY) and
#     hosts on this run's own port, 18190, in a build folder of its own that
#     is kept between runs (a new key rebuilds the edition's profile only), of
#     which only the launcher is built;
#  3. a newer build (the launcher with a marker appended) is published through
#     the development site with the tool's version answer, signed first with
#     another key: the launcher refuses it, stays as it is and shows its login
#     page; an older release (1.0.7.0) with its genuine signature, and the new
#     build offered as 1.0.9.0 with a genuine signature made for 1.0.9.1, are
#     refused the same way, and the state file does not take their version;
#     then signed with the operator's key for its version: the launcher takes
#     it, replaces itself, restarts, and the new build is up to date and shows
#     its login page.
# The launcher runs from a copy with a name of its own. Every step is bounded in time; only processes started here (and
# those run from the scratch folder) are stopped on the way out.
set -uo pipefail

tool=$1
devsite=$2
source_dir=$3
work=$4
tree=$5
shift 5
configure_args=("$@")
port=18190
site="http://127.0.0.1:$port"
source "$source_dir/scripts/e2e-common.sh"
eval "$("${EDITION_NAMES:?names the edition_names program of the orvu edition}")"

fresh_scratch_folder "$work" "$AWKWARD_TEMP_NAME"
mkdir -p "$work/app" "$work/site/download"
log="$TMPDIR/$EDITION_LOG"
app="$work/app/orvu-release-launcher"
new="$work/site/download/orvu-launcher-1.0.9.0"
trap stop_started EXIT

e2e_run="operator release"
login_window_up() { xdotool search --onlyvisible --class "^Tpxwloginfrm\$" >/dev/null; }
no_downloads() { ! compgen -G "$TMPDIR/aa_*.$EDITION_TAG.kestro.tmp*" >/dev/null; }
# publish [<file> <version text>]: the version answer for the build.
publish() {
  local file=${1:-$new} version=${2:-1.0.9.0}
  "$tool" version "$file" "$version" "$site/download/$(basename "$file")" 2 \
    >"$work/site/version.txt" 2>"$work/version.out" || fail "version: $(cat "$work/version.out")"
}
# refused_run <what> <log line>: the launcher refuses the published build,
# stays as it is, shows its login page and installs nothing at exit.
refused_run() {
  start_launcher
  wait_for 60 logged "$2" || fail "$1 was not refused"
  wait_for 60 page_shown || fail "the login page was not shown after refusing $1"
  wait_for 10 login_window_up || fail "no login window after refusing $1"
  cmp -s "$app" "$tree/bin/launcher" || fail "the launcher was changed by $1"
  no_downloads || fail "$1 was left in the temporary folder"
  kill -TERM "$launcher_pid"
  wait_for 15 bash -c "! kill -0 $launcher_pid 2>/dev/null" || fail "the launcher did not end"
  cmp -s "$app" "$tree/bin/launcher" || fail "$1 was installed at exit"
  grep -qF "lastver=$3" "$TMPDIR"/aa_updateself_*_param.ini 2>/dev/null &&
    fail "the state file took the version of $1"
  mv "$log" "$work/refused-$(date +%s%N).log"
}
start_launcher() {
  (cd "$work/app" && exec "$app") >"$work/launcher.out" 2>&1 &
  launcher_pid=$!
  pids+=($launcher_pid)
}

# 1. The key.
mkdir -m 700 "$work/keys"
"$tool" keygen "$work/keys/operator.pem" >"$work/public.hex" 2>"$work/keygen.out" ||
  fail "keygen: $(cat "$work/keygen.out")"
[ "$(stat -c %a "$work/keys/operator.pem")" = 600 ] || fail "the key file is open to others"
public_key=$(head -n1 "$work/public.hex")
"$tool" keygen "$work/keys/other.pem" >/dev/null 2>&1 || fail "keygen of the other key"

# 2. The edition built with it.
cmake -S "$source_dir" -B "$tree" -DEDITION=orvu -DUPDATE_SIGNING_KEY="$public_key" \
  -DLOGIN_HOST="127.0.0.1:$port" -DUPDATE_HOST="127.0.0.1:$port" \
  -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF -DBUILD_OTHER_EDITIONS=OFF \
  "${configure_args[@]}" >"$work/configure.out" 2>&1 || fail "configure: $(tail -20 "$work/configure.out")"
cmake --build "$tree" --target launcher -j "${RELEASE_E2E_JOBS:-4}" >"$work/build.out" 2>&1 ||
  fail "build: $(tail -30 "$work/build.out")"
cp "$tree/bin/launcher" "$app"
cp "$tree/bin/launcher" "$new"
printf '\nnew build 1.0.9.0\n' >>"$new"
new_crc=$(crc32_of "$new")

wait_for 20 port_free "$port" || fail "port $port is in use by another program"
"$devsite" --port "$port" --root "$work/site" >"$work/devsite.out" 2>&1 &
pids+=($!)
wait_for 10 curl -sf -o /dev/null "$site/mini/login.html?" || fail "the development site did not start"

# 3a. Signed with another key: refused.
"$tool" sign "$new" "$work/keys/other.pem" 1.0.9.0 >/dev/null 2>"$work/sign.out" || fail "sign: $(cat "$work/sign.out")"
"$tool" verify "$new" "$public_key" 1.0.9.0 >"$work/verify.out" && fail "verify took the other key's signature"
publish
head -n1 "$work/site/version.txt" | has -xF "1.0.9.0|$new_crc|2|$site/download/$(basename "$new")" ||
  fail "the version answer: $(cat "$work/site/version.txt")"
start_launcher
wait_for 60 logged "下载文件签名校验失败:signature does not match" || fail "the other key's build was not refused"
wait_for 10 logged "版本更新结果:-1:版本更新异常:下载文件签名无效" || fail "no refusal state"
wait_for 60 page_shown || fail "the login page was not shown after the refusal"
wait_for 10 login_window_up || fail "no login window after the refusal"
cmp -s "$app" "$tree/bin/launcher" || fail "the launcher was changed by a refused build"
no_downloads || fail "the refused build was left in the temporary folder"
kill -TERM "$launcher_pid"
wait_for 15 bash -c "! kill -0 $launcher_pid 2>/dev/null" || fail "the launcher did not end"
cmp -s "$app" "$tree/bin/launcher" || fail "the refused build was installed at exit"
mv "$log" "$work/refused-run.log"

# 3a'. An older release with its genuine signature: refused before any download.
old="$work/site/download/orvu-launcher-1.0.7.0"
cp "$tree/bin/launcher" "$old"
printf '\nold build 1.0.7.0\n' >>"$old"
"$tool" sign "$old" "$work/keys/operator.pem" 1.0.7.0 >/dev/null 2>"$work/sign.out" || fail "sign: $(cat "$work/sign.out")"
"$tool" verify "$old" "$public_key" 1.0.7.0 >"$work/verify.out" || fail "verify: $(cat "$work/verify.out")"
publish "$old" 1.0.7.0
refused_run "the older release" "拒绝不比当前版本新的版本:1.0.7.0:1.0.8.0" 1.0.7.0

# 3a''. The new build with a genuine signature made for another version text.
"$tool" sign "$new" "$work/keys/operator.pem" 1.0.9.1 >/dev/null 2>"$work/sign.out" || fail "sign: $(cat "$work/sign.out")"
"$tool" verify "$new" "$public_key" 1.0.9.0 >"$work/verify.out" && fail "verify took a signature for another version"
publish
refused_run "a signature for another version" "下载文件签名校验失败:signature does not match" 1.0.9.0

# 3b. Signed with the operator's key: taken.
"$tool" sign "$new" "$work/keys/operator.pem" 1.0.9.0 >/dev/null 2>"$work/sign.out" || fail "sign: $(cat "$work/sign.out")"
"$tool" verify "$new" "$public_key" 1.0.9.0 >"$work/verify.out" || fail "verify: $(cat "$work/verify.out")"
publish
start_launcher
wait_for 60 logged "restartWithBatKillCopy(1):" || fail "no replacement with restart"
wait_for 30 cmp -s "$app" "$new" || fail "the launcher was not replaced by the new build"
wait_for 60 logged "initloaclparam(1):1.0.9.0:1.0.9.0:$new_crc" || fail "the new build did not start"
wait_for 60 logged "版本检查通过,并且修改配置文件:$new_crc:$new_crc" || fail "the new build is not up to date"
wait_for 60 page_shown || fail "the new build did not show the login page"
wait_for 10 login_window_up || fail "no login window of the new build"
kill -0 "$launcher_pid" 2>/dev/null && fail "the old launcher is still running"
wait_for 10 no_downloads || fail "download files were left behind"
echo "PASS [operator release]"
