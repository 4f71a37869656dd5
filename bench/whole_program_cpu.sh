#!/usr/bin/env bash
# The whole program's CPU time per second of processed audio at 48 kHz with the chain empty,
# with the low-latency output off and on: runs the end-to-end JACK runs (a private
# `jackd -d dummy`, the real executable, a probe client) for the given seconds (default 60)
# and prints what they measure. Needs a built tree (scripts/build.sh) and jackd.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORLAVEX_BUILD_DIR:-$here/build}"
seconds="${1:-60}"
mkdir -p "$build/testrun/e2e"
cd "$build/testrun/e2e"
# One process per run: a second private server started from the same test process does not come
# up, so each run gets a test process of its own.
for run in 'Paths/JackSignal.NoiseComesBackAfterOneConstantLatencyWithoutDropoutsOrMemoryGrowth/Main' \
           'LowLatencyPath.NoiseComesBackOnTheLowLatencyOutputAfterOneConstantLatency'; do
  ORLAVEX_SOURCE_DIR="$here" ORLAVEX_BINARY_DIR="$build" ORLAVEX_E2E_SECONDS="$seconds" ORLAVEX_E2E_REQUIRE_AUDIO=1 \
    "$build/tests/test_e2e" --gtest_filter="$run" |
    grep -E "CPU of the whole program|path latency|resident memory|PASSED|FAILED"
done
