#!/usr/bin/env bash
# The whole program's CPU time per second of processed audio, side by side in one run: the
# factory chain (no settings file) on the made test programme at 48 kHz (and its loudness with the
# programme played at its level, 10 dB lower and 6 dB higher), the same program at a
# 192 kHz server rate, and the 48 kHz runs with the chain's noise check and with the low-latency
# output on. Each runs the end-to-end JACK runs (a private `jackd -d dummy`, the real executable,
# a probe client) for the given seconds (default 60) and prints what they measure. With a second
# argument (a PNG path) it also plots the test programme's input and output short-term loudness
# and the gain (bench/plot_loudness.py).
# Needs a built tree (scripts/build.sh), jackd, espeak-ng and, for the plot, python3-matplotlib.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORLAVEX_BUILD_DIR:-$here/build}"
seconds="${1:-60}"
png="${2:-}"
mkdir -p "$build/testrun/e2e"
cd "$build/testrun/e2e"
csv="$build/testrun/e2e/factory_loudness.csv"
# run FILTER [LEVEL_DB [CSV]]. One process per run: a test process that has talked to one private
# server does not reach the next one it starts.
run() {
  ORLAVEX_E2E_PROGRAMME_LEVEL_DB="${2:-0}" ORLAVEX_SOURCE_DIR="$here" ORLAVEX_BINARY_DIR="$build" ORLAVEX_E2E_SECONDS="$seconds" \
    ORLAVEX_E2E_PROGRAMME_SECONDS="$seconds" ORLAVEX_E2E_PLOT_CSV="${3:-}" ORLAVEX_E2E_REQUIRE_AUDIO=1 \
    "$build/tests/test_e2e" --gtest_filter="$1" || true
}
factory='FactoryProgramme.NormalOutputIsProcessedWholeAndHeldBelowTheCeiling'
out="$(run "$factory" 0 "$csv")
$(run "$factory" -10)
$(run "$factory" 6)
$(run 'JackEdition.RunsAt192kHzWithoutOverrunMessages')
$(run 'Paths/JackSignal.NoiseComesBackAfterOneConstantLatencyWithoutDropoutsOrMemoryGrowth/Main')
$(run 'LowLatencyPath.NoiseComesBackOnTheLowLatencyOutputAfterOneConstantLatency')"
printf '%s\n' "$out" | grep -E "CPU of the whole program|latency|resident memory|loudness|gain over|peak|PASSED|FAILED|Failure" || true
pick() { printf '%s\n' "$out" | sed -n "$1" | head -1; }
fcpu="$(pick 's/.*CPU of the whole program (factory chain): \([0-9.]*\) s.*/\1/p')"
high="$(pick 's/.*CPU of the whole program at 192 kHz: \([0-9.]*\) s.*/\1/p')"
off="$(pick 's/.*CPU of the whole program (main path):.*, \([0-9.]*\) s over the whole run.*/\1/p')"
on="$(pick 's/.*CPU of the whole program with the low-latency output on: \([0-9.]*\) s.*/\1/p')"
printf 'whole program CPU per second of audio: factory chain at 48 kHz %s s, at 192 kHz %s s; ' "${fcpu:-?}" "${high:-?}"
printf 'noise run at 48 kHz: low-latency output off %s s, on %s s\n' "${off:-?}" "${on:-?}"
# The output's integrated loudness at the three programme levels (the processing should hold it).
levels="$(printf '%s\n' "$out" | sed -n 's/^programme level \([-+0-9.]*\) dB;.*output \([-0-9.]*\) LUFS.*/\1 dB: \2 LUFS/p' | paste -sd ';' -)"
printf 'output integrated loudness by programme level: %s\n' "${levels:-?}"
if [ -n "$png" ] && [ -s "$csv" ]; then
  /usr/bin/python3 "$here/bench/plot_loudness.py" "$csv" "$png"
fi
