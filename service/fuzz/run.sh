#!/usr/bin/env bash
# Builds the frame reader's and request parser's fuzz target with clang's
# libFuzzer and AddressSanitizer, then runs it.
# Usage: service/fuzz/run.sh [seconds]   (default 180)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-180}"
out=build/fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. \
  service/fuzz/frame_fuzz.cpp service/frame.cpp service/safe_path.cpp common/text.cpp \
  -o "$out/frame_fuzz"
# Seeds: a policy request followed by frames of every command.
seed() { printf '%b' "$2" > "$out/corpus/$1"; }
seed policy '\x01<policy-file-request/>\x00\x13\x00\x00\x00getfile,ui/a.swf,http://x/'
seed getfile '\x05\x19\x00\x00\x00getfile,../a.swf,http://x/'
seed initmd5 '\x07\x16\x00\x00\x00initmd5,http://x/list.dat'
seed delpath '\x03\x0d\x00\x00\x00delpath,C:\\x\x0c\x00\x00\x00delfile,CON'
"$out/frame_fuzz" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$out/corpus"
