#!/usr/bin/env python3
"""Computes the display colour tables from their defining formulas, as an oracle for the C++
builder: writes the level table (128 float32), the ramps (35 x 3 x 256 uint32), the alpha ramps
(6 x 256 uint32) and the line weights (8 x 32 bytes), little-endian, to the file named first."""
import math
import struct
import sys


def tr(x):
    return int(math.trunc(x))


def lb(x):  # truncated, low byte
    return tr(x) & 255


def cb(x):  # truncated, limited to 0..255
    return min(max(tr(x), 0), 255)


def col(r, g, b):
    return (r << 16) | (g << 8) | b


def curve(j):
    if j <= 127:
        u = 2 * j / 255
        return 225 - 50 * u, 90 - 15 * u, 50 + 175 * math.sin(math.pi * u / 2)
    v = 2 * j / 255 - 1
    return 175 + 100 * (math.sin(math.pi * (1 - v) / 2) - 1), 75 + 50 * v, 225 + 25 * v


def curve_colour(j):
    t, o, m = curve(j)
    f = 0.9090909
    return (lb(m * f + 16), lb(t * f + 16), lb(o * f + 16))


def plain(ramp, j):
    t, o, m = curve(j)
    M = lb((t + m) * 0.45454544 + 16)
    N = lb((t + m) * 0.5714286 + 16)
    S = math.sin(j * 0.0061599859)
    a11 = curve_colour(j)
    a4 = curve_colour(0) if j < 128 else curve_colour(2 * (j - 128))
    bit4 = bool(j & 16)
    table = {
        0: (48, 32, 32), 1: (255, 32, 32), 2: (128 + j // 2, 192 + j // 4, j // 2),
        3: (j // 2, 128 + j // 2, 192 + j // 4), 4: a4, 5: (128, 128, 128), 6: (N, N // 3, 0),
        7: (M, M, a11[2]), 8: (61, lb(227.27272 * S + 16), 247), 9: (0, N, 0), 10: (N, N // 4, N // 4),
        11: a11, 12: (128 + j // 16, 64 + j // 8, j // 4), 13: (240, 240 - j // 2, 192),
        15: (M, M, 0), 16: (M, 0, 0), 17: (j // 2, j, j // 2), 19: a11,
        20: (192 + j // 8, 255 - j // 4, 0), 21: (64, 64, 64), 22: (255, 255, 32),
        23: (255, 64 if bit4 else 192, 32), 24: (64, 64, 64),
        25: (240, 240 - 5 * max(30 - j, 0), 0) if j < 62 else (0, 240, 0),
        27: (32, 32, 32), 28: (a4[1], a4[1], a4[2]), 29: (0, 0, 0), 30: (0, 0, 255), 31: (255, 255, j),
        32: (255, 64, 32) if bit4 else (255, 255, j), 33: (0, N // 2, 0), 34: (M, 0, 0),
    }
    table[14] = table[12]
    table[18] = table[10]
    return col(*table[ramp])


def spectrum(j):
    q = max(j - 100, 0) * 0.66796875 - max(j - 160, 0) * 1.953125
    r = cb(q * 1.231884 + 0.75) if q >= 0 else 0
    g = cb(max(j - 20, 0) * 0.91015625 * 1.231884 + 0.75)
    b = cb(j * 1.231884 + 0.75)
    return [col(r, g, b), col(b, 0, 0), col(max(b - r, 0), max(b - g, 0) // 2, 0)]


BACKGROUNDS = {5: 192, 7: 192, 8: 192, 12: 192, 14: 192, 15: 192, 17: 192, 18: 192}


def ramp_variants(ramp, j):
    if ramp == 26:
        return spectrum(j)
    p = plain(ramp, j)
    dark = col((p >> 16) // 2, ((p >> 8) & 255) // 2, (p & 255) // 2)
    if ramp in BACKGROUNDS:
        back = col(192, 192, 192)
    elif ramp == 21:
        back = col(240, 240, 240)
    elif ramp == 24:
        back = col(0, 240, 0)
    else:
        back = col(64, 64, 64)
    if ramp == 20:
        dark, back = col(255, 64, 64), col(128, 128, 128)
    if ramp == 27:
        if j < 128:
            x = j + j // 2
            dark = col(x, x, 255)
        elif j == 128:
            dark = col(192, 192, 192)
        else:
            y = (255 - j) + (255 - j) // 2
            dark = col(255, y, y)
        back = 0
    if ramp == 29:
        p, dark, back = 0, col(255, 128, 0), col(128, 255, 0)
    return [p, dark, back]


def alpha(k, j):
    s = spectrum(j)
    return [s[0] | 255 << 24, s[1] | 255 << 24, col(0, min(j, 128), 0), s[0] | max(j - 1, 0) << 24,
            s[1] | j << 24, s[2]][k]


def weights(k):
    e = k / 8
    far = max(e, 1 - e)

    def w(s):
        return (s * far) ** 0.75

    def wt(v):
        return min(lb(v), 207)

    R, K, L, Mp, H = 224 / w(1), 224 / w(7 / 8), 224 / w(3 / 4), 224 / w(5 / 8), 112 / w(1 / 2)
    n = 1 - e
    row = [R * n, 0, R * e, 0,
           0.875 * K * n, 0.125 * K * n, 0.875 * K * e, 0.125 * K * e,
           0.75 * L * n, 0.25 * L * n, 0.75 * L * e, 0.25 * L * e,
           0.625 * Mp * n, 0.375 * Mp * n, 0.625 * Mp * e, 0.375 * Mp * e,
           H * n, H * n, H * e, H * e]
    row = [wt(v) for v in row]
    row += [row[i] for i in (13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6)]
    return row


def main():
    out = bytearray()
    for n in range(128):
        out += struct.pack('<f', (2 / 9) * math.log10(max((n / 128) ** 2, 1e-8)))
    for ramp in range(35):
        v = [ramp_variants(ramp, j) for j in range(256)]
        for variant in range(3):
            out += struct.pack('<256I', *[v[j][variant] for j in range(256)])
    for k in range(6):
        out += struct.pack('<256I', *[alpha(k, j) for j in range(256)])
    for k in range(8):
        out += bytes(weights(k))
    with open(sys.argv[1], 'wb') as f:
        f.write(out)


main()
