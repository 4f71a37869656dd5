#!/usr/bin/env bash
# The whole program's CPU time per second of processed audio, side by side in one run: the
# factory chain (no settings file) on the made test programme at 48 kHz (and its loudness with the
# programme played at its level, 10 dB lower and 6 dB higher), the same program at a
# 192 kHz server rate, and the 48 kHz runs with the chain's noise check and with the low-latency
# output on. Each runs the end-to-end JACK runs (a private `jackd -d dummy`, the real executable,
# a probe client) for the given seconds (default 60) and prints what they measure. With a second
# argument (a PNG path) it also plots the test programme's input and output short-term loudness
# and the gain (bench/plot_loudness.py). With a third argument (a settings file; default
# bench/every_block.ini, which switches on every block a settings file reaches, the AGC, the
# multiband compressors, FM with stereo, RDS and side channels, AM and the low-latency output
# among them; the run prints the switches on in the settings that the program saved) it also
# runs noise through the program on that file and in the factory
# state, each at 48 kHz and at 192 kHz (where the FM output can carry the composite), and prints
# the four figures side by side (further arguments name further settings files, each run in turn
# and printed in a column of its own); "-" as the third argument leaves these runs out (an empty second
# argument makes no plot). The factory state's two figures (48 kHz in, 192 kHz with the FM output
# on, as a first start routes it on a graph with six playback ports) are always printed, against
# their bounds (0.10 and 0.15 s per second of audio), the file's at 48 kHz against 0.45 s. Before
# the measured runs, short runs of each kind prime the program's cache folder (in the build tree)
# with this machine's measured transform plans; the load average is printed at the start and end.
# With ORLAVEX_CPU_ONLY_48K=1 only the CPU figures at 48 kHz are taken: the factory state and each
# settings file, after the priming (no programme runs, no 192 kHz runs, no thirds, no low-latency
# section), so that several files can be compared in turn in a few minutes.
# Then the factory state at 48 kHz in thirds: no client, a JSON client reading the RF spectrum
# display, the client gone. Last, the low-latency output's cost at a frame of 128 samples and JACK periods of 128 frames: the
# factory state's saved settings with it off and on, against the bound of 0.20 s more.
# Needs a built tree (scripts/build.sh), jackd, espeak-ng and, for the plot, python3-matplotlib.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORLAVEX_BUILD_DIR:-$here/build}"
seconds="${1:-60}"
png="${2:-}"
settings="${3:-$here/bench/every_block.ini}"
only48="${ORLAVEX_CPU_ONLY_48K:-0}"
# The plot's path as given, relative to where the script was started (the runs work elsewhere).
if [ -n "$png" ]; then png="$(cd "$(dirname "$png")" && pwd)/$(basename "$png")"; fi
# files: every settings file named (the third argument and those after it), as absolute paths.
files=()
if [ "$settings" != "-" ]; then
  for f in "$settings" "${@:4}"; do
    f="$(cd "$(dirname "$f")" && pwd)/$(basename "$f")"
    [ -r "$f" ] || { echo "cannot read the settings file $f" >&2; exit 2; }
    files+=("$f")
  done
  settings="${files[0]}"
fi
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
# cpu_output RATE [SETTINGS] [SECONDS]: what the whole-program CPU run prints (noise in both inputs).
cpu_output() {
  ORLAVEX_E2E_CPU_RATE="$1" ORLAVEX_E2E_CPU_SETTINGS="${2:-}" ORLAVEX_SOURCE_DIR="$here" ORLAVEX_BINARY_DIR="$build" \
    ORLAVEX_E2E_SECONDS="${3:-$seconds}" ORLAVEX_E2E_REQUIRE_AUDIO=1 \
    "$build/tests/test_e2e" --gtest_filter='WholeProgramCpu.NamedSettingsFileAtTheNamedRate' || true
}
# prime RATE [SETTINGS]: short runs until one measures no transform plans, so that the measured
# runs take this machine's measured plans from the cache folder (a first start measures them in
# the background, and its CPU time would include that).
prime() {
  for _ in 1 2 3 4 5 6; do
    cpu_output "$1" "${2:-}" 20 | grep -q '^transform plans measured during the run: no' && return 0
  done
  echo "transform plans still being measured after six priming runs at $1 Hz ${2:-}" >&2
}
# cpu_run RATE [SETTINGS]: the figure of one run ("0.1234 s (FM output on)"); the switches on in
# the settings the program saved go to switches_RATE_ (factory state) or switches_RATE_file.
cpu_run() {
  local o
  o="$(cpu_output "$1" "${2:-}")"
  printf '%s\n' "$o" | sed -n 's/^switches on in the saved settings: //p' | head -1 > "$build/testrun/e2e/switches_$1_${2:+file}"
  printf '%s\n' "$o" | grep -q '^transform plans measured during the run: yes' && echo "(the $1 Hz run measured transform plans)" >&2
  printf '%s\n' "$o" |
    sed -n 's/^CPU of the whole program (.*) at [0-9]* Hz: \([0-9.]*\) s per second.*; FM output \(.*\)$/\1 s (FM output \2)/p' |
    head -1 || true
}
printf 'load at the start: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
prime 48000
[ "$only48" = 1 ] || prime 192000
for f in "${files[@]}"; do
  prime 48000 "$f"
  [ "$only48" = 1 ] || prime 192000 "$f"
done
# The 48 kHz figures alone: the factory state and each file, in turn, side by side.
if [ "$only48" = 1 ]; then
  printf 'whole program CPU per second of audio at 48 kHz, noise in:\n'
  printf '  %-32s %s\n' "factory state" "$(cpu_run 48000)"
  sw=()
  for f in "${files[@]}"; do
    printf '  %-32s %s\n' "$(basename "$f")" "$(cpu_run 48000 "$f")"
    sw+=("$(cat "$build/testrun/e2e/switches_48000_file" 2>/dev/null || echo '?')")
  done
  for i in "${!files[@]}"; do printf 'switches on with %s: %s\n' "$(basename "${files[$i]}")" "${sw[$i]}"; done
  printf 'load at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi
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
# The factory chain side by side: 48 kHz in (the Normal output) and a 192 kHz server with the FM
# output carrying the composite.
saved="$build/testrun/e2e/factory_saved.ini"
f48="$(ORLAVEX_E2E_CPU_SAVED="$saved" cpu_run 48000)"
f192="$(cpu_run 192000)"
# verdict FIGURE BOUND: the figure against its bound (CPU seconds per second of audio).
verdict() {
  /usr/bin/python3 -c 'import sys
v = sys.argv[1].split()
if not v: print("?"); sys.exit()
x, b = float(v[0]), float(sys.argv[2])
print("%.1f %% of one core, %s the bound of %.2f s" % (100 * x, "within" if x <= b else "OVER", b))' "$1" "$2"
}
printf 'factory chain, whole program CPU per second of audio: 48 kHz in %s: %s; 192 kHz FM out %s: %s\n' \
  "${f48:-?}" "$(verdict "${f48:-}" 0.10)" "${f192:-?}" "$(verdict "${f192:-}" 0.15)"
# The factory state at 48 kHz with its web interface on, in thirds: no client, a JSON client
# reading the RF spectrum display, the client gone (the analysis runs only while it is read).
ORLAVEX_E2E_CPU_READ_RF=1 cpu_output 48000 | sed -n 's/^CPU of the whole program while \(.*\): \([0-9.]*\) s per second of audio$/factory state at 48 kHz while \1: \2 s/p'
if [ "${#files[@]}" -gt 0 ]; then
  s48=() s192=() sw48=() sw192=()
  for f in "${files[@]}"; do
    s48+=("$(cpu_run 48000 "$f")")
    s192+=("$(cpu_run 192000 "$f")")
    sw48+=("$(cat "$build/testrun/e2e/switches_48000_file" 2>/dev/null || echo '?')")
    sw192+=("$(cat "$build/testrun/e2e/switches_192000_file" 2>/dev/null || echo '?')")
  done
  printf 'whole program CPU per second of audio, noise in:\n'
  row48="$(printf '  %-11s %-28s' "48 kHz" "${f48:-?}")" row192="$(printf '  %-11s %-28s' "192 kHz" "${f192:-?}")"
  head="$(printf '  %-11s %-28s' "" "factory state")"
  for i in "${!files[@]}"; do
    head+="$(printf ' %-28s' "$(basename "${files[$i]}")")"
    row48+="$(printf ' %-28s' "${s48[$i]:-?}")" row192+="$(printf ' %-28s' "${s192[$i]:-?}")"
  done
  printf '%s\n%s\n%s\n' "$head" "$row48" "$row192"
  for i in "${!files[@]}"; do
    printf '%s at 48 kHz: %s\n' "$(basename "${files[$i]}")" "$(verdict "${s48[$i]:-}" 0.45)"
    printf 'switches on with %s at 48000 Hz: %s\n' "$(basename "${files[$i]}")" "${sw48[$i]}"
    printf 'switches on with %s at 192000 Hz: %s\n' "$(basename "${files[$i]}")" "${sw192[$i]}"
  done
fi
# The low-latency output's cost: the factory state (the settings its 48 kHz run saved) on JACK
# periods of 128 frames, as it is and with the low-latency output switched on (its factory frame
# of 128 samples), against the bound of 0.20 s per second of audio more.
low="$build/testrun/e2e/factory_low_latency.ini"
if [ -s "$saved" ]; then
  /usr/bin/python3 -c 'import sys
t = open(sys.argv[1]).read().replace("[Low latency output]\nEnabled=0\n", "[Low latency output]\nEnabled=1\n", 1)
open(sys.argv[2], "w").write(t)' "$saved" "$low"
  prime 48000 "$low"
  p_off="$(ORLAVEX_E2E_CPU_PERIOD=128 cpu_run 48000 "$saved")"
  p_on="$(ORLAVEX_E2E_CPU_PERIOD=128 cpu_run 48000 "$low")"
  printf 'low-latency output at frame 128, period 128: factory state %s, with the low-latency output %s; %s\n' \
    "${p_off:-?}" "${p_on:-?}" "$(/usr/bin/python3 -c 'import sys
try: d = float(sys.argv[2].split()[0]) - float(sys.argv[1].split()[0])
except (IndexError, ValueError): print("?"); sys.exit()
print("it costs %.4f s per second of audio, %s the bound of 0.20 s" % (d, "within" if d <= 0.20 else "OVER"))' "${p_off:-}" "${p_on:-}")"
fi
printf 'load after the CPU runs: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "$png" ] && [ -s "$csv" ]; then
  /usr/bin/python3 "$here/bench/plot_loudness.py" "$csv" "$png"
fi
