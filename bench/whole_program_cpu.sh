#!/usr/bin/env bash
# The whole program's CPU time per second of processed audio at 48 kHz with the chain empty,
# with the low-latency output off and on: runs the end-to-end JACK runs (a private
# `jackd -d dummy`, the real executable, a probe client) for the given seconds (default 60)
# and prints what they measure, then both figures side by side (each over its whole run).
# Needs a built tree (scripts/build.sh) and jackd.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORLAVEX_BUILD_DIR:-$here/build}"
seconds="${1:-60}"
mkdir -p "$build/testrun/e2e"
cd "$build/testrun/e2e"
# One process per run: a test process that has talked to one private server does not reach the
# next one it starts.
run() {
  ORLAVEX_SOURCE_DIR="$here" ORLAVEX_BINARY_DIR="$build" ORLAVEX_E2E_SECONDS="$seconds" ORLAVEX_E2E_REQUIRE_AUDIO=1 \
    "$build/tests/test_e2e" --gtest_filter="$1" || true
}
out="$(run 'Paths/JackSignal.NoiseComesBackAfterOneConstantLatencyWithoutDropoutsOrMemoryGrowth/Main')
$(run 'LowLatencyPath.NoiseComesBackOnTheLowLatencyOutputAfterOneConstantLatency')"
printf '%s\n' "$out" | grep -E "CPU of the whole program|path latency|resident memory|PASSED|FAILED" || true
off="$(printf '%s\n' "$out" | sed -n 's/.*CPU of the whole program (main path):.*, \([0-9.]*\) s over the whole run.*/\1/p' | head -1)"
on="$(printf '%s\n' "$out" | sed -n 's/.*CPU of the whole program with the low-latency output on: \([0-9.]*\) s.*/\1/p' | head -1)"
printf 'whole program CPU per second of audio at 48 kHz: low-latency output off %s s, on %s s\n' "${off:-?}" "${on:-?}"
