#!/usr/bin/env bash
# End-to-end run of Authenticode-signed releases under Wine: launcher.exe is
# code-signed with the release tool (launcher-release authenticode, through
# osslsigncode) by a publisher whose certificate this run makes with
# OpenSSL; a newer build signed by another publisher is refused (the
# launcher stays as it is and shows its login screen), the same build signed
# by the launcher's own publisher is taken (replaced, restarted, up to date).
# signer_probe.exe prints what Wine's WinVerifyTrust makes of each file (its
# verdict and the publisher the launcher reads), which the run checks too.
# Run it under a display with the Wine environment set up:
#   source scripts/wine-env.sh <scratch>
#   xvfb-run -a -s "-screen 0 1400x900x24" bash scripts/wine-authenticode-e2e.sh \
#     <Windows build dir> <release tool> <devsite program> <scratch folder>
set -euo pipefail
BIN="$(cd "$1/bin" && pwd)"
TOOL="$(realpath "$2")"
DEVSITE="$3"
WORK="$4"
source "$(dirname "$0")/e2e-common.sh"
TEMP_DIR="$WINEPREFIX/drive_c/users/$(whoami)/Temp"
LOG="$TEMP_DIR/aa_updateself_orvuzqx_log.txt"
APP_DIR="$WINEPREFIX/drive_c/signedapp"
APP="$APP_DIR/launcher.exe"
source "$(dirname "$0")/wine-probe.sh"
e2e_run="authenticode e2e" e2e_log_tail=25
# The publisher as the log names it (the log is in the ANSI code page, so
# only its ASCII part is looked for), quotes left out (Wine's CertNameToStr
# quotes some names that hold a blank and not others).
logged_unquoted() { [ -f "$LOG" ] && tr -d '"' <"$LOG" | grep -aqF "$1"; }

rm -rf "$WORK" "$APP_DIR"
mkdir -p "$WORK/site/download" "$WORK/keys" "$APP_DIR"
rm -f "$LOG" "$TEMP_DIR"/aa_updateself_orvuzqx_param.ini

# Two publishers, each a self-signed code-signing certificate.
publisher() {  # <file stem> <name>
  openssl req -x509 -newkey rsa:2048 -nodes -days 7 -subj "/CN=$2" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$WORK/keys/$1.key" \
    -out "$WORK/keys/$1.crt" >/dev/null 2>&1 || fail "openssl could not make the certificate of $2"
}
publisher operator "Saltmere Operator"
publisher other "Someone Else"
sign() {  # <file> <publisher stem>
  "$TOOL" authenticode "$1" "$WORK/keys/$2.crt" "$WORK/keys/$2.key" >/dev/null 2>"$WORK/sign.err" ||
    fail "authenticode: $(cat "$WORK/sign.err")"
  "$TOOL" verify "$1" --certificate "$WORK/keys/$2.crt" >/dev/null 2>&1 ||
    fail "verify does not take $1 for $2"
}

cp "$BIN/launcher.exe" "$APP"
sign "$APP" operator
new="$WORK/site/download/launcher-new.exe"
cp "$BIN/launcher.exe" "$new"
printf 'new build 1.0.9.0' >>"$new"
cp "$new" "$WORK/new-operator.exe"
cp "$new" "$WORK/new-other.exe"
sign "$WORK/new-operator.exe" operator
sign "$WORK/new-other.exe" other
"$TOOL" verify "$WORK/new-other.exe" --certificate "$WORK/keys/operator.crt" >/dev/null 2>&1 &&
  fail "verify takes another publisher's build for the operator's"

# What Wine's WinVerifyTrust shows: success and the subject for each signed
# file, TRUST_E_NOSIGNATURE for the unsigned one.
cp "$WORK/new-operator.exe" "$APP_DIR/new-operator.exe"
cp "$WORK/new-other.exe" "$APP_DIR/new-other.exe"
cp "$BIN/launcher.exe" "$APP_DIR/unsigned.exe"
(cd "$APP_DIR" && wine "$BIN/signer_probe.exe" launcher.exe new-operator.exe new-other.exe unsigned.exe) \
  2>/dev/null | tr -d '\r' >"$WORK/signers.txt" || fail "signer_probe did not run"
echo "WinVerifyTrust under Wine (verdict, publisher):"
sed 's/^/  /' "$WORK/signers.txt"
expected=$'00000000 CN=Saltmere Operator\n00000000 CN=Saltmere Operator\n00000000 CN=Someone Else\n800b0100 (unsigned)'
[ "$(tr -d '"' <"$WORK/signers.txt")" = "$expected" ] || fail "WinVerifyTrust read other publishers: $(cat "$WORK/signers.txt")"
rm -f "$APP_DIR/new-operator.exe" "$APP_DIR/new-other.exe" "$APP_DIR/unsigned.exe"

publish() {  # <signed build>
  cp "$1" "$new"
  new_crc=$(crc32_of "$new")
  "$TOOL" version "$new" 1.0.9.0 http://127.0.0.1:18090/download/launcher-new.exe 2 \
    >"$WORK/site/version.txt" 2>/dev/null || fail "version"
}
wait_for 20 port_free 18090 || fail "port 18090 is in use by another program"
"$DEVSITE" --port 18090 --root "$WORK/site" >/dev/null 2>&1 &
devsite=$!
trap 'kill "$devsite" 2>/dev/null || true; wine taskkill /f /im launcher.exe >/dev/null 2>&1 || true' EXIT
wait_for 10 curl -sf -o /dev/null "http://127.0.0.1:18090/mini/login.html?" ||
  fail "the development site did not start"

# Another publisher's build: refused.
publish "$WORK/new-other.exe"
signed_app=$(sha256sum <"$APP")
(cd "$APP_DIR" && wine 'C:\signedapp\launcher.exe' >/dev/null 2>"$LAUNCHER_ERR") &
launcher=$!
wait_for 90 logged_unquoted ":publisher CN=Someone Else is not CN=Saltmere Operator" ||
  fail "another publisher's build was not refused"
probe wait Tpxwloginfrm 60000 >/dev/null || fail "no login window after the refusal"
[ "$(sha256sum <"$APP")" = "$signed_app" ] || fail "the launcher was changed by a refused build"
close_window TDLGBG || fail "could not close the launcher"
probe gone TDLGBG 20000 >/dev/null || fail "the launcher did not end"
wait "$launcher" 2>/dev/null || true
sleep 2
[ "$(sha256sum <"$APP")" = "$signed_app" ] || fail "the refused build was installed at exit"

# The launcher's own publisher: taken.
publish "$WORK/new-operator.exe"
(cd "$APP_DIR" && wine 'C:\signedapp\launcher.exe' >/dev/null 2>"$LAUNCHER_ERR") &
launcher=$!
wait_for 90 logged "restartWithBatKillCopy(1):" || fail "no replacement with restart"
wait_for 90 cmp -s "$APP" "$WORK/new-operator.exe" || fail "launcher.exe was not replaced"
wait_for 90 logged "initloaclparam(1):1.0.9.0:1.0.9.0:$new_crc" || fail "the new build did not start"
close_window TDLGBG || fail "could not close the new build"
probe gone TDLGBG 20000 >/dev/null || fail "the new build did not end"
echo "authenticode e2e: ok"
