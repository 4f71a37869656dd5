"""WCAG 2 relative luminance of sRGB colours: prints 1 for each colour whose luminance is above
0.179 (black text reads better on it), else 0.

  wcag_luminance.py RRGGBB,RRGGBB,...
"""
import sys


def linear(v):
    c = v / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def luminance(rgb):
    r, g, b = (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)


for colour in sys.argv[1].split(","):
    print(1 if luminance(int(colour, 16)) > 0.179 else 0)
