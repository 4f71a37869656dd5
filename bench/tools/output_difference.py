#!/usr/bin/python3
"""The difference between two builds' benchmark outputs.

Usage: output_difference.py BEFORE_DIR AFTER_DIR

Each folder holds the .f32 files that the hashed benchmark rows write when ORLAVEX_BENCH_OUTPUTS
names it. For every row in both, prints whether the bits are the same and otherwise the level of
the difference: its rms against the output's rms and its peak against the output's peak, in dB,
and how many samples differ.
"""
import os
import sys

import numpy as np


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    before, after = sys.argv[1], sys.argv[2]
    rows = sorted(set(f for f in os.listdir(before) if f.endswith(".f32")) &
                  set(f for f in os.listdir(after) if f.endswith(".f32")))
    if not rows:
        sys.exit("no row is in both folders")
    for row in rows:
        a = np.fromfile(os.path.join(before, row), dtype=np.float32)
        b = np.fromfile(os.path.join(after, row), dtype=np.float32)
        name = row[:-len(".f32")]
        if a.size != b.size:
            print("%s: %d against %d samples" % (name, a.size, b.size))
            continue
        if a.tobytes() == b.tobytes():
            print("%s: the same bits" % name)
            continue
        x, y = a.astype(np.float64), b.astype(np.float64)
        d = y - x
        finite = np.isfinite(d)
        rms = np.sqrt(np.mean(x[finite] ** 2)) if finite.any() else 0.0
        drms = np.sqrt(np.mean(d[finite] ** 2)) if finite.any() else 0.0
        peak = np.max(np.abs(x[finite])) if finite.any() else 0.0
        dpeak = np.max(np.abs(d[finite])) if finite.any() else 0.0

        def db(v, ref):
            return "%.1f dB" % (20.0 * np.log10(v / ref)) if v > 0.0 and ref > 0.0 else "-"

        print("%s: difference rms %s re the output's rms, peak %s re its peak, %d of %d samples differ%s" %
              (name, db(drms, rms), db(dpeak, peak), int(np.count_nonzero(a.view(np.uint32) != b.view(np.uint32))),
               a.size, "" if finite.all() else ", %d not finite" % int((~finite).sum())))


if __name__ == "__main__":
    main()
