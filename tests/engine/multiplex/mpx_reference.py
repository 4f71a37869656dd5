#!/usr/bin/python3
"""Reference of the multiplex frame combination for the tests.

  mpx_reference.py combine DIR CASE RATE    expected output of one case from DIR/{a,b,add,car,quad,extra}.f32
      writes DIR/expected.f32; CASE is off, dsb, extra, ssb or mask<mode>
  mpx_reference.py sidebands FILE RATE F   level (dB) of the lower and upper sideband of a
      38 kHz carrier modulated by a tone of F Hz in FILE, relative to the stronger one:
      prints "LSB <dB> USB <dB>"
"""
import sys

import numpy as np


def mask(M, rate, mode):
    lo, hi, two, end = {1: (38250, 39000, 37000, 37750), 3: (48000, 50666.67, 25333.33, 28000)}.get(
        mode, (38500, 50666.67, 25333.33, 37500))
    R = M / rate
    m = np.ones(M)
    W = R * lo
    V = int(R * hi)
    for k in range(int(W) + 1, V + 1):
        x = min(max(1 - (k - W) / (R * (hi - lo)), 0.0), 1.0)
        m[k] = x * np.sqrt(x)
    m[V + 1:int(R * 56000) + 1] = 0.0
    Y = int(R * two)
    m[int(R * 20000):Y] = 2.0
    Z = int(R * end)
    if Y < Z:
        m[Y] = 2.0
        for k in range(Y + 1, Z):
            f = (k - Y) / (R * (end - two))
            m[k] = 2 - f * np.sqrt(f)
    return m


def combine(d, case, rate):
    rd = lambda n: np.fromfile(d + "/" + n + ".f32", dtype=np.float32).astype(np.float64)
    A, B, add, car, quad = rd("a"), rd("b"), rd("add"), rd("car"), rd("quad")
    M = len(A)
    if case == "off":
        y = A + B + add
    elif case == "dsb":
        y = (A - B) * car + add + A + B
    elif case == "extra":
        y = quad * rd("extra") + add + A + B + (A - B) * car
    elif case == "ssb":
        def h(x):
            s = np.fft.rfft(x)
            s[:M // 2] *= -1j
            return np.fft.irfft(s, M)
        y = (A - B) * car + add + (A + B) - (h(A) - h(B)) * quad
    else:
        mode = int(case[4:])
        y = (A - B) * car + A + B
        s = np.fft.rfft(y)
        m = mask(M, rate, mode)
        k20 = int(20000 * M / rate)
        k56 = int(56000 * M / rate)
        lo, hi = 8 * (k20 // 8), min(M // 2 + 1, 8 * (k56 // 8) + 8)
        s[lo:hi] *= m[lo:hi]
        y = np.fft.irfft(s, M) + add
    y.astype(np.float32).tofile(d + "/expected.f32")


def sidebands(path, rate, f):
    from scipy.signal import hilbert
    x = np.fromfile(path, dtype=np.float32).astype(np.float64)
    # the analytic signal keeps the positive frequencies; its spectrum shows each sideband once
    z = hilbert(x * np.hanning(len(x)))
    s = np.abs(np.fft.fft(z))
    fr = np.fft.fftfreq(len(x), 1.0 / rate)
    def level(f0):
        return np.max(s[np.abs(fr - f0) < 100])
    lsb, usb = level(38000 - f), level(38000 + f)
    ref = max(lsb, usb)
    print("LSB %.2f USB %.2f" % (20 * np.log10(lsb / ref), 20 * np.log10(usb / ref)))


if __name__ == "__main__":
    if sys.argv[1] == "combine":
        combine(sys.argv[2], sys.argv[3], float(sys.argv[4]))
    else:
        sidebands(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]))
