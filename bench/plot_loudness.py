#!/usr/bin/python3
"""Plots what the processor does to a programme's loudness.

  plot_loudness.py CSV PNG

CSV: the columns seconds, input_lufs, output_lufs, gain_db (short-term loudness every 100 ms, as
the factory programme's end-to-end run writes it with ORLAVEX_E2E_PLOT_CSV). The PNG shows the
input's and the output's short-term loudness on top and the gain applied (output minus input)
below, over the programme's time.
"""
import csv
import math
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def number(text):
    try:
        v = float(text)
    except ValueError:
        return math.nan
    return v if math.isfinite(v) and v > -70.0 else math.nan


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    t, lin, lout, gain = [], [], [], []
    with open(sys.argv[1], newline="") as f:
        for row in csv.DictReader(f):
            t.append(float(row["seconds"]))
            lin.append(number(row["input_lufs"]))
            lout.append(number(row["output_lufs"]))
            g = row["gain_db"]
            gain.append(float(g) if g not in ("", "nan", "-nan") and math.isfinite(float(g)) else math.nan)
    if not t:
        sys.exit("no rows in " + sys.argv[1])
    fig, (top, bottom) = plt.subplots(2, 1, sharex=True, figsize=(10, 6), gridspec_kw={"height_ratios": [2, 1]})
    top.plot(t, lin, label="input", color="#888888", linewidth=1.2)
    top.plot(t, lout, label="output", color="#c0392b", linewidth=1.4)
    top.set_ylabel("short-term loudness (LUFS)")
    top.legend(loc="lower left")
    top.grid(True, alpha=0.3)
    bottom.plot(t, gain, color="#2c3e50", linewidth=1.2)
    bottom.axhline(0.0, color="#888888", linewidth=0.8)
    # At least +-3 dB, so that a programme passed through unchanged shows as a flat line.
    finite = [g for g in gain if math.isfinite(g)]
    span = max([3.0] + [abs(g) * 1.1 for g in finite])
    bottom.set_ylim(-span, span)
    bottom.set_ylabel("gain (dB)")
    bottom.set_xlabel("time (s)")
    bottom.grid(True, alpha=0.3)
    fig.suptitle("Short-term loudness of input and output, and the gain applied")
    fig.tight_layout()
    fig.savefig(sys.argv[2], dpi=100)


if __name__ == "__main__":
    main()
