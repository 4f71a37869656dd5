#!/usr/bin/env bash
# Builds the web server's request-head, frame-reader and JSON request fuzzers with clang's libFuzzer and
# AddressSanitizer and runs each for a bounded time: build_web_fuzzers.sh [seconds] (default 10).
set -euo pipefail
here="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${ORLAVEX_BUILD_DIR:-$here/build}"
seconds="${1:-10}"
out="$build/fuzz"
cxx="${CLANGXX:-clang++}"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
       -I"$here" $(pkg-config --cflags libcrypto++))
libs=($(pkg-config --libs libcrypto++))
for target in request_head frame_reader; do
  mkdir -p "$out/${target}_corpus"
  "$cxx" "${flags[@]}" -DWEB_FUZZ_ENTRY=fuzz_${target} "$here/tests/web/fuzz/${target}_fuzz.cpp" "$here/web/server/http_request.cpp" \
    "$here/web/server/whitelist.cpp" "${libs[@]}" -o "$out/${target}_fuzzer"
  "$out/${target}_fuzzer" -max_total_time="$seconds" -max_len=40000 -seed=1 "$out/${target}_corpus" 2>&1 | tail -n 2
done
mkdir -p "$out/json_request_corpus"
"$cxx" "${flags[@]}" -DWEB_FUZZ_ENTRY=fuzz_json_request "$here/tests/web/fuzz/json_request_fuzz.cpp" \
  "$here/web/scripts/json_request.cpp" -o "$out/json_request_fuzzer"
"$out/json_request_fuzzer" -max_total_time="$seconds" -max_len=40000 -seed=1 "$out/json_request_corpus" 2>&1 | tail -n 2
