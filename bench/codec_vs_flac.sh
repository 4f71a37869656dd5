#!/usr/bin/env bash
# The codec beside outside coders on the same samples: 60 s (or $1 s) of the test programme through
# the codec's file harness on CPU 0 (stream format $2, default 3, at $3 kbit/s, default 320), then
# the three 38.4 kHz channels it codes (a 24-bit WAV) through `flac -8` and `wavpack -hh`
# (lossless) and `wavpack -b` at the codec's bit rate (lossy, with its SNR). Prints CPU seconds per
# audio second and bit rates side by side. Outside references only: nothing here is a bound.
# Needs a built tree (scripts/build.sh), flac, wavpack, sox and python3.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORLAVEX_BUILD_DIR:-$here/build}"
seconds="${1:-60}"
format="${2:-3}"
kbits="${3:-320}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
codec="$(taskset -c 0 "$build/bench/codec_file_harness" "$dir" "$seconds" "$format" "$kbits")"
echo "$codec (stream format $format at $kbits kbit/s)"
wav="$dir/channels.wav"
sox -t raw -r 38400 -e signed-integer -b 24 -c 3 -L "$dir/channels.raw" "$wav"
audio="$(soxi -D "$wav")"
# cpu COMMAND...: the command's user + system seconds on CPU 0.
cpu() {
  /usr/bin/time -f '%U %S' -o "$dir/time" taskset -c 0 "$@" >/dev/null 2>&1
  awk '{ print $1 + $2 }' "$dir/time"
}
report() {  # NAME CPU FILE
  local bytes
  bytes="$(stat -c %s "$3")"
  awk -v n="$1" -v c="$2" -v b="$bytes" -v s="$audio" \
    'BEGIN { printf "%s: %.4f CPU s per audio s, %.1f kbit/s\n", n, c / s, b * 8 / s / 1000 }'
}
report "flac -8" "$(cpu flac -8 --channel-map=none -f -s -o "$dir/x.flac" "$wav")" "$dir/x.flac"
report "wavpack -hh" "$(cpu wavpack -hh -y -q "$wav" -o "$dir/x.wv")" "$dir/x.wv"
rate="$(printf '%s\n' "$codec" | awk '{ printf "%d", $(NF-1) + 0.5 }')"
report "wavpack -b$rate" "$(cpu wavpack -b"$rate" -y -q "$wav" -o "$dir/lossy.wv")" "$dir/lossy.wv"
# The lossy file of full-scale noise may decode with clipped blocks, which wvunpack reports as CRC
# errors; its output is still the lossy signal whose SNR is wanted.
wvunpack -y -q "$dir/lossy.wv" -o "$dir/lossy.wav" || true
sox "$wav" -t f32 "$dir/a.f32"
sox "$dir/lossy.wav" -t f32 "$dir/b.f32"
python3 - "$dir/a.f32" "$dir/b.f32" <<'PY'
import sys, array, math
def read(path):
    a = array.array('f')
    with open(path, 'rb') as f:
        a.frombytes(f.read())
    return a
a, b = read(sys.argv[1]), read(sys.argv[2])
n = min(len(a), len(b)) // 3 * 3
for k in range(3):
    s = sum(x * x for x in a[k:n:3])
    e = sum((x - y) ** 2 for x, y in zip(a[k:n:3], b[k:n:3]))
    print(f"wavpack lossy SNR channel {k + 1}: {10 * math.log10(s / max(e, 1e-30)):.2f} dB")
PY
