#!/usr/bin/env bash
# Builds the web server's request-head, frame-reader and JSON request fuzzers with clang's libFuzzer and
# AddressSanitizer and runs each for a bounded time: build_web_fuzzers.sh [seconds [FUZZER...]]
# (default 10 s, every fuzzer: request_head frame_reader json_request).
#   ORLAVEX_FUZZ_STEP=build   only builds them; =run only runs those built before (the test command
#                             builds them in the background while the plain suite runs)
set -euo pipefail
here="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${ORLAVEX_BUILD_DIR:-$here/build}"
seconds="${1:-10}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(request_head frame_reader json_request)
step="${ORLAVEX_FUZZ_STEP:-both}"
out="$build/fuzz"
cxx="${CLANGXX:-clang++}"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
       -I"$here" $(pkg-config --cflags libcrypto++))
libs=($(pkg-config --libs libcrypto++))
for target in "${targets[@]}"; do
  mkdir -p "$out/${target}_corpus"
  if [ "$step" != run ]; then
    case "$target" in
      json_request) sources=("$here/web/scripts/json_request.cpp"); extra=() ;;
      *) sources=("$here/web/server/http_request.cpp" "$here/web/server/whitelist.cpp"); extra=("${libs[@]}") ;;
    esac
    "$cxx" "${flags[@]}" -DWEB_FUZZ_ENTRY=fuzz_${target} "$here/tests/web/fuzz/${target}_fuzz.cpp" "${sources[@]}" \
      "${extra[@]}" -o "$out/${target}_fuzzer"
  fi
  if [ "$step" != build ]; then
    "$out/${target}_fuzzer" -max_total_time="$seconds" -max_len=40000 -seed=1 "$out/${target}_corpus" 2>&1 | tail -n 2
  fi
done
