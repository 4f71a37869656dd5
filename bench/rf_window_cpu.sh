#!/usr/bin/env bash
# What the RF spectrum display costs while a window shows it, and that hiding the window gives the
# cost back: the JACK edition at 48 kHz in the factory state on a private dummy-driver server, a
# sine client playing into both inputs, its window on a private Xvfb opened at the FM signal page
# that holds the RF spectrum analyser. In each round the program runs once with --no-gui
# (headless) and once with its window, whose run goes through three stretches of SECONDS each:
# the window shown, the window unmapped (as a window manager does with a minimised window), the
# window shown again. The first 3 s of each stretch are left out (a display counts as watching
# for 2 s after its last read). Prints the program's CPU seconds per second of audio for
# headless and for each stretch, the medians over ROUNDS rounds.
# Usage: rf_window_cpu.sh [SECONDS] [ROUNDS] (defaults 15 and 3). Needs a built tree
# (scripts/build.sh), jackd with its example clients, Xvfb and xdotool.
set -euo pipefail
seconds="${1:-15}"
rounds="${2:-3}"
. "$(dirname "$0")/window_rig.sh"
window_rig rfwindowcpu -r 48000 -p 1024

# cpu_seconds PID: the process's CPU time so far, in seconds.
cpu_seconds() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.4f", ($14 + $15) / hz }' "/proc/$1/stat"; }
# stretch PID: CPU seconds per second over a stretch of SECONDS, its first 3 s left out.
stretch() {
  local t0 t1
  sleep 3
  t0="$(cpu_seconds "$1")"
  sleep $((seconds - 3))
  t1="$(cpu_seconds "$1")"
  awk -v a="$t0" -v b="$t1" -v s="$((seconds - 3))" 'BEGIN { printf "%.4f\n", (b - a) / s }'
}

# start [--no-gui]: starts the program in a fresh home folder at the RF display's page; sets $program.
start() {
  local home="$work/home"
  rm -rf "$home"
  mkdir -p "$home"
  ln -f "$build/orlavex" "$home/$name" 2>/dev/null || cp "$build/orlavex" "$home/$name"
  printf '[Orlavex Configuration]\nStartup window top=%s\n[Direct soundcard access]\nEnabled=1\nDevice ID=Jack\n' \
    "$(id ID_SUBLEVEL_FM_SIGNAL_LEVELS)" >"$home/.$name.rc"
  (cd "$home" && HOME="$home" exec "./$name" "$@" >"$home/out.txt" 2>"$home/err.txt") &
  program=$!
  for _ in $(seq 150); do jack_lsp 2>/dev/null | grep -q "^$name:in_2" && break; sleep 0.2; done
  jack_connect jack_simple_client:output1 "$name:in_1" 2>/dev/null || true
  jack_connect jack_simple_client:output2 "$name:in_2" 2>/dev/null || true
}
stop() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}

headless=() shown=() hidden=() again=()
for _ in $(seq "$rounds"); do
  start --no-gui
  headless+=("$(stretch "$program")")
  stop
  start
  window="$(timeout 30 xdotool search --sync --name "^Orlavex" 2>/dev/null | head -1 || true)"
  [ -n "$window" ] || { echo "the program's window did not appear" >&2; cat "$work/home/err.txt" >&2; exit 2; }
  shown+=("$(stretch "$program")")
  xdotool windowunmap --sync "$window"
  hidden+=("$(stretch "$program")")
  xdotool windowmap --sync "$window"
  again+=("$(stretch "$program")")
  stop
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf 'factory state at 48 kHz, CPU seconds per second of audio (median of %s rounds; runs in brackets):\n' "$rounds"
printf '  headless                      %s  [%s]\n' "$(median "${headless[@]}")" "${headless[*]}"
printf '  window on the RF page         %s  [%s]\n' "$(median "${shown[@]}")" "${shown[*]}"
printf '  window unmapped               %s  [%s]\n' "$(median "${hidden[@]}")" "${hidden[*]}"
printf '  window on the RF page again   %s  [%s]\n' "$(median "${again[@]}")" "${again[*]}"
