#pragma once
// numpy evaluation of the band-table formulas of the nine-band block, for its tests. The program
// reads its case from the first lines (rate, FFT size, band count, drive, flat response, band
// distance, flat tops, protect; then per band frequency, left slope, right slope, flat-top value)
// and prints every band's weights for bins 0 .. N/2, then its flat gains, then the normaliser.
// The grid's log tables are rounded to float as the block keeps them: the flat-top protection
// compares differences of neighbouring logs (1/j at index j), where the rounding of the logs is
// 1 % of the difference near the grid's end.
#include <string>

inline const char* kMultiband3TablesOracle = R"PY(
import numpy as np
rate, N, count, drive, flat, distance, tops, protect = CASE_HEAD
bands = CASE_BANDS
G = 8192
j = np.arange(G + 1, dtype=np.float64)
f32 = np.float32
with np.errstate(divide='ignore'):
    l2 = np.where(j < 1, -1.0, (np.log(np.maximum(j, 1)).astype(f32) / f32(0.6931472)).astype(np.float64))
    ln = np.log(np.arange(G + 2, dtype=np.float64)).astype(f32).astype(np.float64)
centre = [min(int(f * 16384 / max(rate, 1.0) + 0.5), G) for f, _, _, _ in bands]
H = N // 2
step = 16384 // N
W = np.zeros((count, H + 1)); FG = np.ones((count, H + 1))
for k in range(count):
    f, sl, sr, ftv = bands[k]
    n = centre[k]
    s = np.zeros(G + 1)
    if k == 0:
        s[:n] = 1.0
    else:
        e = l2[n]; fl = l2[centre[k - 1]]; mid = (e + fl) / 2
        g = max(e - fl, 0.01) if distance else 1.0
        ss = sl / g
        u = l2[:n]
        a = ss * (u - mid) - 6.0
        m = a > -6.0
        a[m] -= ((u[m] - mid) / (e - mid)) ** (96.0 / (sl + 24.0)) * ((e - mid) * ss - 6.0)
        s[:n] = np.where(a < -600, 0.0, 10.0 ** (a / 20.0))
    s[n] = 1.0
    if k == count - 1:
        s[n + 1:] = 1.0
    else:
        o = l2[n]; t = l2[centre[k + 1]]; mid = (o + t) / 2
        ss = sr / max(t - o, 0.01) if distance else sr
        R = (mid - o) * ss - 6.0
        u = l2[n + 1:]
        a = (mid - u) * ss - 6.0
        m = a > -6.0
        a[m] -= ((u[m] - mid) / (o - mid)) ** (96.0 / (sr + 24.0)) * R
        s[n + 1:] = np.where(a < -600, 0.0, 10.0 ** (a / 20.0))
    if not distance and not tops:
        if n > 0:
            s[:n] = np.maximum.accumulate(s[:n]); s[:n] /= max(s[n - 1], 0.001)
        if n <= G - 1:
            up = np.maximum.accumulate(s[n:][::-1])[::-1]; s[n:] = up / max(up[0], 0.001)
    elif tops:
        idx = np.nonzero(s[:G - 1] >= 0.5)[0]
        if len(idx):
            c = idx[0]; d = idx[-1]
            i = max(c, 1); Q = s[i] - s[i - 1]; w = 1.0 if c == 0 else ln[c + 1] - ln[c]
            s[c + 1:d] = 0.5 + (s[c + 1:d] - 0.5) * ftv
            if protect:
                if not distance:
                    if c > 1:
                        L = (s[c] - s[c - 1]) / (ln[c] - ln[c - 1])
                        for jj in range(c + 1, d - 1):
                            s[jj + 1] = min(s[jj + 1], s[jj] + (ln[jj] - ln[jj - 1]) * L)
                    if d > 1:
                        P = (s[d] - s[d + 1]) / (ln[d + 1] - ln[d])
                        for jj in range(d - 1, c + 1, -1):
                            s[jj - 1] = min(s[jj - 1], s[jj] + (ln[jj + 1] - ln[jj]) * P)
                else:
                    rise = Q / w; F = 1.0
                    for jj in range(d - 1, -1, -1):
                        v = s[jj]
                        if jj > 0 and v > 0.5:
                            allowed = (ln[jj + 1] - ln[jj]) * rise
                            if max(s[jj + 1] / v - 1, 0) > allowed:
                                F = max((s[jj + 1] - allowed) / v, 1.0)
                        s[jj] = v * F
    W[k, :H] = s[:G].reshape(H, step).mean(axis=1)
    W[k, H] = s[G]
NORM = np.ones(H + 1)
if tops:
    for k in range(count):
        W[k] = np.minimum(max(bands[k][3], 0.1), W[k])
    S = W.sum(axis=0)
    W *= drive
    NORM = 1.0 / S
else:
    S = np.maximum((W * FG).sum(axis=0), 1e-10)
    if flat > 0:
        W *= drive; FG /= S
    else:
        W *= drive / S
if not tops and flat > 0:
    for p in range(2):
        for k in range(count):
            mx = W[k].max()
            e = (1 - W[k] / mx) * flat + 1
            FG[k] /= e; W[k] *= e
for row in W: print(' '.join('%.9g' % v for v in row))
for row in FG: print(' '.join('%.9g' % v for v in row))
print(' '.join('%.9g' % v for v in NORM))
)PY";
