#!/usr/bin/env bash
# Builds the remote-control parser fuzzer with clang's libFuzzer and AddressSanitizer, and runs
# it for a bounded number of inputs: build_uecp_fuzzer.sh [runs] (default 200000).
# The parsers and the RDS encoder are compiled with the sanitizers; the few engine and app
# services they use are linked from the normal build (build/ or $ORLAVEX_BUILD_DIR).
#   ORLAVEX_FUZZ_STEP=build   only builds it; =run only runs the one built before (the test command
#                             builds it in the background while the plain suite runs)
set -euo pipefail
here="$(cd "$(dirname "$0")/../../.." && pwd)"
build="${ORLAVEX_BUILD_DIR:-$here/build}"
runs="${1:-200000}"
step="${ORLAVEX_FUZZ_STEP:-both}"
out="$build/fuzz"
mkdir -p "$out/corpus"
cxx="${CLANGXX:-clang++}"
if [ "$step" != run ]; then
  for lib in engine/liborlavex_engine.a app/liborlavex_app.a platform/liborlavex_platform.a; do
    [ -f "$build/$lib" ] || { echo "missing $build/$lib: build the project first" >&2; exit 1; }
  done
  "$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer \
    -I"$here" "$here"/tests/fmrds/uecp_fuzz.cpp "$here"/fmrds/*.cpp \
    "$build/engine/liborlavex_engine.a" "$build/app/liborlavex_app.a" "$build/platform/liborlavex_platform.a" \
    -lfftw3f -lpthread -o "$out/uecp_fuzzer"
fi
if [ "$step" != build ]; then
  "$out/uecp_fuzzer" -runs="$runs" -max_total_time=300 -max_len=2048 -seed=1 "$out/corpus"
fi
