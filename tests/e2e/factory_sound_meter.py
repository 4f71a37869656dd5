#!/usr/bin/python3
# The outside meter of the factory sound's end-to-end runs (numpy). Each command reads a raw file
# of float32 rows (tests/support/float_rows.h) at the given rate and prints keyed lines:
#
#   tone FILE RATE HZ            one row: the level of the tone at HZ in windows of 100 ms
#                                (Hann, 10 ms apart): "MIN", "MAX" and "RANGE" in dB
#   bands FILE RATE              two rows (input, output): their long-term level in octave bands
#                                (Welch, 8192-point Hann segments): "BAND_<centre> <out - in>"
#                                for the centres 63 Hz to 16 kHz
#   products FILE RATE HZ        one row holding a steady tone: the strongest component that is
#                                neither the tone nor one of its harmonics, relative to the tone
#                                (Blackman-Harris window over the whole row): "WORST <dBc>" and
#                                "WORST_HZ <Hz>"
import sys

import numpy as np

OCTAVES = [63, 125, 250, 500, 1000, 2000, 4000, 8000, 12000, 16000]


def rows(path, count):
    return np.fromfile(path, dtype=np.float32).astype(np.float64).reshape(count, -1)


def tone(path, rate, hz):
    x = rows(path, 1)[0]
    w = int(rate // 10)
    hop = int(rate // 100)
    win = np.hanning(w)
    probe = win * np.exp(-2j * np.pi * hz * np.arange(w) / rate)
    starts = np.arange(0, len(x) - w, hop)
    # The tone's amplitude from the windowed correlation: 2 |sum| / sum(window).
    levels = np.array([2.0 * abs(np.dot(x[s:s + w], probe)) / win.sum() for s in starts])
    db = 20.0 * np.log10(np.maximum(levels, 1e-30))
    print("MIN %.4f" % db.min())
    print("MAX %.4f" % db.max())
    print("RANGE %.4f" % (db.max() - db.min()))


def band_levels(x, rate):
    n = 8192
    win = np.hanning(n)
    hop = n // 2
    power = np.zeros(n // 2 + 1)
    count = 0
    for s in range(0, len(x) - n + 1, hop):
        power += np.abs(np.fft.rfft(x[s:s + n] * win)) ** 2
        count += 1
    power /= max(count, 1)
    freq = np.fft.rfftfreq(n, 1.0 / rate)
    out = []
    for fc in OCTAVES:
        m = (freq >= fc / np.sqrt(2.0)) & (freq < fc * np.sqrt(2.0))
        out.append(10.0 * np.log10(power[m].sum() + 1e-300))
    return np.array(out)


def bands(path, rate):
    x = rows(path, 2)
    diff = band_levels(x[1], rate) - band_levels(x[0], rate)
    for fc, d in zip(OCTAVES, diff):
        print("BAND_%d %.4f" % (fc, d))


def products(path, rate, hz):
    x = rows(path, 1)[0]
    n = len(x)
    k = np.arange(n)
    a = [0.35875, 0.48829, 0.14128, 0.01168]
    win = a[0] - a[1] * np.cos(2 * np.pi * k / n) + a[2] * np.cos(4 * np.pi * k / n) - a[3] * np.cos(6 * np.pi * k / n)
    spectrum = np.abs(np.fft.rfft(x * win))
    freq = np.fft.rfftfreq(n, 1.0 / rate)
    peak = spectrum.max()
    # The window's main lobe is 4 bins either side; 60 Hz around the tone and each harmonic (and
    # everything under 20 Hz) is left out.
    keep = freq > 20.0
    h = 1
    while h * hz < rate / 2 + 60.0:
        keep &= np.abs(freq - h * hz) > 60.0
        h += 1
    rel = 20.0 * np.log10(np.maximum(spectrum[keep], 1e-300) / peak)
    i = int(np.argmax(rel))
    print("WORST %.4f" % rel[i])
    print("WORST_HZ %.1f" % freq[keep][i])


def main(argv):
    cmd, path, rate = argv[1], argv[2], float(argv[3])
    if cmd == "tone":
        tone(path, rate, float(argv[4]))
    elif cmd == "bands":
        bands(path, rate)
    elif cmd == "products":
        products(path, rate, float(argv[4]))
    else:
        raise SystemExit("unknown command " + cmd)


if __name__ == "__main__":
    main(sys.argv)
