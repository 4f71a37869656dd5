#!/usr/bin/python3
"""Each stage's time per pass of a low-latency full-pass row.

Usage: stage_times.py FILE [HOP_US]

FILE is what the row writes where ORLAVEX_BENCH_STAGE_TIMES names it: one row per measured pass of
worker 0, 100 stage times in microseconds, then the pass's own processor time, its minor page
faults and the processor it started on. Prints per stage the mean, median, p99, p99.9 and largest time, the share of passes more
than 20 us over the stage's median and whether those slow calls repeat at a period (the largest
spread of the mean time over the pass index modulo 2 to 64), then the passes longer than HOP_US
(default 667) or, with none, the ten longest, each with the stages that were over their medians.
"""
import sys

import numpy as np

STAGES = 100


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    hop = float(sys.argv[2]) if len(sys.argv) == 3 else 667.0
    raw = np.fromfile(sys.argv[1], dtype=np.float32)
    rows = raw.reshape(-1, STAGES + 3)
    stages, cpu, faults = rows[:, :STAGES], rows[:, STAGES], rows[:, STAGES + 1]
    cores = rows[:, STAGES + 2].astype(int)
    total = stages.sum(axis=1)
    print("passes %d, pass median %.1f us, p99 %.1f, max %.1f; own time max %.1f; minor faults %d "
          "(in %d passes)" % (len(total), np.median(total), np.percentile(total, 99), total.max(),
                              cpu.max(), faults.sum(), np.count_nonzero(faults)))
    median = np.median(total)
    slow = total > 1.2 * median
    print("passes more than a fifth over the median: %d; per 500 passes: %s" %
          (np.count_nonzero(slow), " ".join(str(np.count_nonzero(slow[i:i + 500])) for i in range(0, len(slow), 500))))
    for c in np.unique(cores):
        on = cores == c
        print("  started on processor %d: %d passes, median %.1f us, %d slow" %
              (c, np.count_nonzero(on), np.median(total[on]), np.count_nonzero(slow & on)))
    print("stage   mean    p50    p99  p99.9     max  slow%  period(spread us)")
    used = [s for s in range(STAGES) if stages[:, s].max() > 0.0]
    medians = {}
    for s in used:
        t = stages[:, s]
        med = float(np.median(t))
        medians[s] = med
        slow = np.count_nonzero(t > med + 20.0) / len(t) * 100.0
        best, spread = 0, 0.0
        for n in range(2, 65):
            m = np.array([t[k::n].mean() for k in range(n)])
            if m.max() - m.min() > spread:
                best, spread = n, float(m.max() - m.min())
        print("%5d %6.1f %6.1f %6.1f %6.1f %7.1f %6.2f  %d (%.1f)" %
              (s, t.mean(), med, np.percentile(t, 99), np.percentile(t, 99.9), t.max(), slow, best, spread))
    late = np.nonzero(total > hop)[0]
    shown = late if len(late) else np.argsort(total)[-10:][::-1]
    print("%s:" % ("passes over %.0f us" % hop if len(late) else "the ten longest passes"))
    for i in shown:
        over = sorted(((stages[i, s] - medians[s], s) for s in used), reverse=True)[:3]
        print("  pass %5d: %.1f us (own %.1f, faults %d); over the median: %s" %
              (i, total[i], cpu[i], faults[i], ", ".join("stage %d +%.1f" % (s, d) for d, s in over)))


if __name__ == "__main__":
    main()
