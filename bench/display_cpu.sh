#!/usr/bin/env bash
# What the displays cost the whole program: the JACK edition on a private dummy-driver server at
# 192 kHz with six playback ports (the FM output carries the multiplex), a sine client playing into
# both inputs, its window on a private Xvfb. Two runs of the given seconds (default 30) each:
# the window on a settings page without displays and no web client, then the window on the home
# page (level meters, scopes, multiplex spectrum, goniometer) while a web client asks "/json" five
# times a second for every meter, scope and graph of the home page and of the multiband
# compressor's page. Prints the program's CPU time per second of audio in both runs and the rise
# in per cent of one core, against the budget of 5 %.
# The runs alternate, ROUNDS (default 3) of each kind, and the medians are compared.
# Usage: display_cpu.sh [SECONDS] [ROUNDS]. Needs a built tree (scripts/build.sh), jackd with its
# example clients, Xvfb and curl.
set -euo pipefail
seconds="${1:-30}"
. "$(dirname "$0")/window_rig.sh"
window_rig displaycpu -r 192000 -p 1024 -P 6

# run START_PAGE POLL: the program's CPU seconds per second of audio over the run's last two thirds.
run() {
  local home="$work/home" port
  rm -rf "$home"
  mkdir -p "$home"
  ln -f "$build/orlavex" "$home/$name" 2>/dev/null || cp "$build/orlavex" "$home/$name"
  port=$((20000 + RANDOM % 20000))
  printf '[Orlavex Configuration]\nStartup window top=%s\n[Direct soundcard access]\nEnabled=1\nDevice ID=Jack\n[FM Transmitter]\nEnabled=1\n' \
    "$1" >"$home/.$name.rc"
  (cd "$home" && HOME="$home" exec "./$name" -p "$port" >"$home/out.txt" 2>"$home/err.txt") &
  local program=$!
  for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -q "^$name:in_2" && break; sleep 0.2; done
  jack_connect jack_simple_client:output1 "$name:in_1" 2>/dev/null || true
  jack_connect jack_simple_client:output2 "$name:in_2" 2>/dev/null || true
  local poller=""
  if [ "$2" = poll ]; then
    local ids="" i
    for i in OUTPUT_LEVEL_INPUT OUTPUT_LEVEL_HARDLIMIT PARAM_INPUT_WAVE OUTPUT_NORMAL_WAVE OUTPUT_FM_WAVE OUTPUT_FM_MPX \
             OUTPUT_GONIO1 ID_Agc_OutBarX_Pre ID_CPU_ACTUAL; do
      ids="$ids%22$(id "$i")%22:%7B%7D,"
    done
    for i in 0 1 2 3 4; do ids="$ids%22$(( $(id ID_Multiband3_OutBar_band0) + i ))%22:%7B%7D,"; done
    ids="${ids%,}"
    (while :; do curl -s --max-time 2 "http://127.0.0.1:$port/json-1/%7B$ids%7D" >/dev/null || true; sleep 0.2; done) &
    poller=$!
  fi
  sleep $((seconds / 3))
  local t0 t1
  t0="$(awk '{print $14 + $15}' "/proc/$program/stat")"
  sleep $((seconds - seconds / 3))
  t1="$(awk '{print $14 + $15}' "/proc/$program/stat")"
  [ -n "$poller" ] && kill "$poller" 2>/dev/null
  kill "$program" 2>/dev/null
  wait "$program" 2>/dev/null || true
  awk -v a="$t0" -v b="$t1" -v s="$((seconds - seconds / 3))" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.4f\n", (b - a) / hz / s }'
}

# Alternating runs, the median of each kind: the machine's other work moves single runs by more
# than the budget.
rounds="${2:-3}"
closed=() open=()
for _ in $(seq "$rounds"); do
  closed+=("$(run "$(id ID_SUBLEVEL_GLOBAL)" none)")
  open+=("$(run "$(id ID_GLOBAL_OVERVIEW)" poll)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
a="$(median "${closed[@]}")"
b="$(median "${open[@]}")"
printf 'whole program CPU per second of audio at 192 kHz (median of %s runs each; runs: %s / %s): displays closed %s s, every display open %s s\n' \
  "$rounds" "${closed[*]}" "${open[*]}" "$a" "$b"
awk -v a="$a" -v b="$b" 'BEGIN { d = 100 * (b - a);
  printf "displays cost %.1f %% of one core, %s\n", d, d <= 5 ? "within the 5 % budget" : "OVER the 5 % budget" }'
