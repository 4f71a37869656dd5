#!/usr/bin/python3
"""Stereo decoder of a composite signal for the tests.

  mpx_stereo_decode.py FILE RATE TONE
      FILE: raw 32-bit floats of the composite at RATE, whose programme (a tone of TONE Hz) is on
      the left channel alone first and on the right channel alone after that; the decoder finds
      the change itself.

The pilot's phase comes from the composite alone (its analytic signal after a narrow band-pass);
the subcarrier is demodulated at twice that phase. Output, one item per line:
  PILOT <pilot amplitude, in units of 16-bit full scale 32767, percent>
  PHASE <phase of the difference signal's carrier against twice the pilot phase, degrees>
  SEP_L <left-only part: left over right, dB>
  SEP_R <right-only part: right over left, dB>
  PILOT_RIPPLE, LEFT, LEFT_RIPPLE: the pilot's amplitude ripple (dB), the decoded left tone's
      amplitude and its ripple (dB)
"""
import sys

import numpy as np
from scipy import signal


def main():
    x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
    fs = float(sys.argv[2])
    tone = float(sys.argv[3])
    bp = signal.butter(4, [18800.0, 19200.0], btype="bandpass", fs=fs, output="sos")
    pilot = signal.sosfiltfilt(bp, x)
    z = signal.hilbert(pilot)
    phi = np.unwrap(np.angle(z))
    edge = int(0.05 * len(x))
    amp = np.abs(z)[edge:-edge]
    print("PILOT %.5f" % (100.0 * np.median(amp) / 32767.0))
    print("PILOT_RIPPLE %.4f" % (20 * np.log10(np.max(amp) / np.min(amp))))
    lp = signal.butter(8, 15000.0, btype="lowpass", fs=fs, output="sos")
    # the pilot phase is that of a sine: sin(theta) = cos(theta - pi/2)
    theta = phi + np.pi / 2
    mono = signal.sosfiltfilt(lp, x)
    i_arm = signal.sosfiltfilt(lp, 2.0 * x * np.sin(2.0 * theta))
    q_arm = signal.sosfiltfilt(lp, 2.0 * x * np.cos(2.0 * theta))
    left = mono + i_arm
    right = mono - i_arm
    # the change: where the right channel's envelope first exceeds the left one's
    env = lambda v: signal.sosfiltfilt(signal.butter(2, 50.0, fs=fs, output="sos"), np.abs(v))
    louder = np.nonzero(env(right)[edge:] > env(left)[edge:])[0]
    split = edge + (int(louder[0]) if len(louder) else len(x) // 2)
    print("SPLIT %d" % split)
    seg = slice(edge + (split - edge) // 8, split - (split - edge) // 8)
    print("PHASE %.4f" % np.degrees(np.arctan2(np.sum(q_arm[seg] * i_arm[seg]), np.sum(i_arm[seg] ** 2))))

    def level(v, part):
        n = len(v[part])
        w = np.hanning(n)
        s = np.abs(np.fft.rfft(v[part] * w))
        f = np.fft.rfftfreq(n, 1.0 / fs)
        return np.max(s[np.abs(f - tone) < 20.0])

    n2 = len(x) - edge - split
    seg2 = slice(split + n2 // 8, len(x) - edge - n2 // 8)
    tz = np.abs(signal.hilbert(left[seg]))
    tz = tz[len(tz) // 10:-(len(tz) // 10)]  # clear of the analytic signal's edge effects
    print("LEFT %.2f" % np.median(tz))
    print("LEFT_RIPPLE %.4f" % (20 * np.log10(np.max(tz) / np.min(tz))))
    print("SEP_L %.2f" % (20 * np.log10(level(left, seg) / level(right, seg))))
    print("SEP_R %.2f" % (20 * np.log10(level(right, seg2) / level(left, seg2))))


main()
