#!/usr/bin/python3
"""Writes the modern web interface's icon font from the window's solid icon face (built by
gui/fonts/make_icon_faces.py from free faces): the same glyphs at the same code points, as
TrueType and as WOFF2.

  make_web_fonts.py <fas.otf> <output folder>

writes fa-solid-900.ttf and fa-solid-900.woff2.
"""
import os
import sys

import fontforge


def main():
    face, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    font = fontforge.open(face)
    font.familyname = "Orlavex Icons"
    font.fullname = "Orlavex Icons Solid"
    for name in ("fa-solid-900.ttf", "fa-solid-900.woff2"):
        font.generate(os.path.join(folder, name))


if __name__ == "__main__":
    main()
