#!/usr/bin/env bash
# Configures and builds Orlavex into build/ (or $ORLAVEX_BUILD_DIR); ORLAVEX_BUILD_TARGETS, when
# set, names the targets to build instead of all of them. The test programs hold every test file
# unless the arguments say otherwise (the test command's -DORLAVEX_TEST_FILES=plain).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORLAVEX_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLAVEX_TEST_FILES=all "$@" >/dev/null
targets=()
for t in ${ORLAVEX_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j"$(bash "$here/scripts/build_jobs.sh" 600)" "${targets[@]}"
