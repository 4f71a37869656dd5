#!/usr/bin/python3
"""Independent RDS decoder used by the tests.

  rds_decode.py bits FILE   plain data bits as the characters 0 and 1
  rds_decode.py mpx FILE    mono 32-bit float WAV with the 19 kHz pilot and the 57 kHz subcarrier
  rds_decode.py carrier FILE  the same without a pilot: the carrier comes from the subcarrier itself

The multiplex is demodulated with the pilot as the only reference: the pilot's phase (from its
analytic signal) gives the 57 kHz carrier (three times the pilot phase) and the bit clock (16 pilot
periods per bit). The subcarrier is mixed down, low-passed, integrated against the biphase symbol
shape per bit, and differentially decoded. Block synchronisation and check words use a bitwise
division by the generator polynomial. Without a pilot the carrier's phase is half that of the
subcarrier squared (the line at twice the carrier, or its mirror image below half the sample rate),
known up to half a turn, which the symbol axis and the differential decoding absorb; the bit clock
is then 48 carrier periods, found to within a sixth of a pilot period.

Output, one item per line:
  SYNC <bit index of the first synchronised block>
  G <a> <b> <c> <d> <C or C'>     (hexadecimal information words)
  BLOCKS <checked blocks after synchronisation>
  ERRORS <blocks with a wrong check word after synchronisation>
"""
import struct
import sys

POLY = 0x5B9  # x^10 + x^8 + x^7 + x^5 + x^4 + x^3 + 1
OFFSETS = {"A": 0x0FC, "B": 0x198, "C": 0x168, "C'": 0x350, "D": 0x1B4}


def syndrome(word):
    for bit in range(25, 9, -1):
        if word & (1 << bit):
            word ^= POLY << (bit - 10)
    return word & 0x3FF


def block_at(bits, i):
    w = 0
    for b in bits[i:i + 26]:
        w = (w << 1) | b
    return w


def expected(position):
    return [["A"], ["B"], ["C", "C'"], ["D"]][position]


def decode_groups(bits):
    n = len(bits)
    start = None
    # synchronised: two consecutive groups whose eight blocks all carry the right offsets
    for i in range(0, n - 8 * 26 + 1):
        ok = True
        for k in range(8):
            s = syndrome(block_at(bits, i + 26 * k))
            if s not in [OFFSETS[name] for name in expected(k % 4)]:
                ok = False
                break
        if ok:
            start = i
            break
    out = []
    if start is None:
        out.append("SYNC -1")
        out.append("BLOCKS 0")
        out.append("ERRORS 0")
        return out
    out.append("SYNC %d" % start)
    blocks = errors = 0
    i = start
    while i + 104 <= n:
        words = []
        cname = "C"
        for k in range(4):
            w = block_at(bits, i + 26 * k)
            s = syndrome(w)
            names = [name for name in expected(k) if OFFSETS[name] == s]
            blocks += 1
            if not names:
                errors += 1
            elif k == 2:
                cname = names[0]
            words.append(w >> 10)
        out.append("G %04x %04x %04x %04x %s" % (words[0], words[1], words[2], words[3], cname))
        i += 104
    out.append("BLOCKS %d" % blocks)
    out.append("ERRORS %d" % errors)
    return out


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit("not a WAV file")
    pos = 12
    rate = fmt = None
    samples = None
    import numpy as np
    while pos + 8 <= len(data):
        cid = data[pos:pos + 4]
        size = struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt, channels, rate = struct.unpack("<HHI", body[0:8])
            if fmt != 3 or channels != 1:
                raise SystemExit("expected mono float")
        elif cid == b"data":
            samples = np.frombuffer(body, dtype="<f4").astype(np.float64)
        pos += 8 + size + (size & 1)
    return rate, samples


def demodulate(path, with_pilot=True):
    import numpy as np
    from scipy import signal

    fs, x = read_wav(path)
    sos57 = signal.butter(4, [54000.0, 60000.0], btype="bandpass", fs=fs, output="sos")
    sub = signal.sosfiltfilt(sos57, x)
    if with_pilot:
        # pilot phase
        sos = signal.butter(4, [18500.0, 19500.0], btype="bandpass", fs=fs, output="sos")
        pilot = signal.sosfiltfilt(sos, x)
        theta = np.unwrap(np.angle(signal.hilbert(pilot))) + np.pi / 2  # phase of sin(theta)
    else:
        # twice the carrier, or its mirror image below half the sample rate
        # (the mirror image's phase at sample n is 2 pi n less twice the carrier's)
        twice = 2 * 57000.0
        mirrored = twice >= fs / 2
        line = fs - twice if mirrored else twice
        sos2 = signal.butter(4, [line - 300.0, line + 300.0], btype="bandpass", fs=fs, output="sos")
        phase = np.unwrap(np.angle(signal.hilbert(signal.sosfiltfilt(sos2, sub * sub))))
        carrier = np.pi * np.arange(len(x)) - phase / 2 if mirrored else phase / 2
        theta = carrier / 3.0  # a pilot phase
    # subcarrier, mixed down with three times the pilot phase
    base = sub * np.exp(-3j * theta)
    lp = signal.butter(4, 3000.0, btype="lowpass", fs=fs, output="sos")
    base = signal.sosfiltfilt(lp, base.real) + 1j * signal.sosfiltfilt(lp, base.imag)
    axis = 0.5 * np.angle(np.sum(base * base))
    y = (base * np.exp(-1j * axis)).real
    # bit clock: a bit starts where the pilot completes a multiple of 16 periods
    cycles = np.floor(theta / (2 * np.pi) + 1e-6).astype(np.int64)
    edges = np.nonzero(np.diff(cycles) > 0)[0] + 1
    best = None
    for k in range(16):
        starts = [int(e) for e in edges if (cycles[e] - k) % 16 == 0]
        symbols = []
        for a, b in zip(starts[:-1], starts[1:]):
            half = (b - a) // 2
            symbols.append(np.sum(y[a:a + half]) - np.sum(y[a + half:b]))
        metric = float(np.sum(np.abs(symbols))) if symbols else 0.0
        if best is None or metric > best[0]:
            best = (metric, symbols)
    symbols = best[1]
    levels = [1 if s > 0 else 0 for s in symbols]
    return [levels[i] ^ levels[i - 1] for i in range(1, len(levels))]


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("bits", "mpx", "carrier"):
        print(__doc__)
        return 2
    if sys.argv[1] == "bits":
        with open(sys.argv[2]) as f:
            bits = [1 if c == "1" else 0 for c in f.read() if c in "01"]
    else:
        bits = demodulate(sys.argv[2], sys.argv[1] == "mpx")
    print("\n".join(decode_groups(bits)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
