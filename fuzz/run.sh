#!/usr/bin/env bash
# Builds the launcher's parser fuzz targets with clang's libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer into build/fuzz/, then
# runs each in turn, one process at a time. Fails when a target does not
# build or finds an input that breaks it; the input is then left in
# build/fuzz/ as <target>-crash-*, -leak-*, -timeout-* or -oom-*.
# Usage: fuzz/run.sh [seconds per target] [target...]   (default 60, all)
#
# Each target's seeds are in fuzz/corpus/<target>/; what a run finds goes
# to build/fuzz/corpus/<target>/ and is used again by the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || {
  echo "usage: fuzz/run.sh [seconds per target] [target...]" >&2
  exit 2
}
out=build/fuzz
read -ra xml_cflags <<<"$(pkg-config --cflags libxml-2.0)"
read -ra xml_libs <<<"$(pkg-config --libs libxml-2.0)"

# The product sources each target is made of, beside its own fuzz/<target>.cpp
# (lists split at blanks).
declare -A sources=(
  [version_answer_fuzz]="update/version_answer.cpp update/encode_uri.cpp common/percent_encoding.cpp base/profile_file.cpp
    common/text.cpp common/utf8.cpp common/text_controls.cpp"
  [ini_document_fuzz]="common/ini_document.cpp base/profile_file.cpp common/text.cpp common/utf8.cpp
    common/text_controls.cpp platform/shared/profile_guard.cpp"
  [profile_store_fuzz]="platform/shared/ini_profile.cpp platform/shared/profile_guard.cpp
    platform/posix/whole_file.cpp platform/posix/utf16_text.cpp common/ini_document.cpp
    common/text.cpp common/utf8.cpp common/text_controls.cpp"
  [query_fuzz]="common/query.cpp common/text.cpp common/utf8.cpp"
  [game_rules_fuzz]="game/game_rules.cpp login/login_navigation_rules.cpp
    common/new_window_policy.cpp login/promotion_settings.cpp base/profile_file.cpp common/percent_encoding.cpp common/command_line_argument.cpp
    base/log.cpp common/log_line.cpp common/secret_redaction.cpp common/text_controls.cpp
    common/query.cpp common/format.cpp common/text.cpp common/utf8.cpp platform/posix/command_line.cpp"
  [server_info_fuzz]="login/server_info_answer.cpp common/percent_encoding.cpp platform/posix/libxml_reader.cpp
    base/profile_file.cpp common/format.cpp common/query.cpp common/text.cpp common/utf8.cpp"
)
all=(version_answer_fuzz ini_document_fuzz profile_store_fuzz query_fuzz game_rules_fuzz
  server_info_fuzz)
targets=("${@:-${all[@]}}")
for target in "${targets[@]}"; do
  [ -n "${sources[$target]:-}" ] || {
    echo "unknown target '$target' (targets: ${all[*]})" >&2
    exit 2
  }
done

object() { echo "$out/obj/${1//\//_}.o"; }
compile() {
  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined \
    -fno-sanitize-recover=undefined -I. "${xml_cflags[@]}" -c "$1" -o "$(object "$1")"
}

# Each source is compiled once for all the targets, two at a time.
mkdir -p "$out/obj"
needed=()
for target in "${targets[@]}"; do
  # shellcheck disable=SC2206
  needed+=("fuzz/$target.cpp" ${sources[$target]})
done
mapfile -t needed < <(printf '%s\n' "${needed[@]}" | sort -u)
running=0
for source in "${needed[@]}"; do
  compile "$source" &
  running=$((running + 1))
  if [ "$running" -ge 2 ]; then
    wait -n
    running=$((running - 1))
  fi
done
for ((; running > 0; running--)); do wait -n; done

for target in "${targets[@]}"; do
  objects=("$(object "fuzz/$target.cpp")")
  for source in ${sources[$target]}; do objects+=("$(object "$source")"); done
  libs=()
  [ "$target" = server_info_fuzz ] && libs=("${xml_libs[@]}")
  clang++ -fsanitize=fuzzer,address,undefined "${objects[@]}" "${libs[@]}" -o "$out/$target"
done

failed=()
for target in "${targets[@]}"; do
  echo "== $target ($seconds s)"
  mkdir -p "$out/corpus/$target"
  # A unit slower than 10 s or a run over 2 GB is a finding too.
  if ! "$out/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/$target-" \
    "$out/corpus/$target" "fuzz/corpus/$target"; then
    failed+=("$target")
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "== FAILED: ${failed[*]} (inputs in $out/)" >&2
  exit 1
fi
echo "== All ${#targets[@]} targets ran clean for $seconds s each"
