#!/usr/bin/python3
"""Builds the three icon faces of the interface from free icon fonts of Debian packages.

Every code point that the widgets and the layout documents name (gui/widgets/icon_codes.h and
the icon name table) gets a glyph of matching meaning, taken from Fork Awesome
(fonts-fork-awesome); the ASCII digits and the full stop come from DejaVu Sans Bold
(fonts-dejavu-core). The brand face holds a neutral link glyph at each of its code points and
no logo of anybody's.

  make_icon_faces.py <icon_names.cpp> <icon_codes.h> <output folder>

writes fas.otf (solid), far.otf (regular, the outlined forms) and fab.otf (brands), OpenType
with CFF outlines.
"""
import os
import re
import sys

import fontforge
import psMat

FORK_AWESOME = "/usr/share/fonts/truetype/fork-awesome/forkawesome-webfont.ttf"
DEJAVU_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# Solid face: icon name -> Fork Awesome glyph.
SOLID = {
    "angle-left": "angle-left", "angle-right": "angle-right",
    "arrow-down-short-wide": "sort-amount-asc", "arrow-left": "arrow-left",
    "arrow-pointer": "mouse-pointer", "arrow-right": "arrow-right",
    "arrow-rotate-left": "undo", "arrow-up-right-from-square": "external-link",
    "bandage": "medkit", "bars": "bars", "bullhorn": "bullhorn",
    "caret-down": "caret-down", "caret-up": "caret-up",
    "cart-shopping": "shopping-cart", "cash-register": "money", "check": "check",
    "chevron-down": "chevron-down", "chevron-left": "chevron-left",
    "chevron-right": "chevron-right", "chevron-up": "chevron-up",
    "circle-check": "check-circle", "circle-info": "info-circle",
    "circle-question": "question-circle", "circle-stop": "stop-circle",
    "circle-xmark": "times-circle", "clock": "clock-o", "copy": "files-o",
    "delete-left": "caret-square-o-left", "down-left-and-up-right-to-center": "compress",
    "download": "download", "ellipsis": "ellipsis-h", "exclamation": "exclamation",
    "eye": "eye", "face-frown": "frown-o", "file-export": "sign-out",
    "file-import": "sign-in", "filter-list": "filter", "floppy-disk": "floppy-o",
    "folder-open": "folder-open", "gauge-high": "tachometer", "gear": "cog",
    "globe": "globe", "grip-lines": "bars", "headphones": "headphones", "house": "home",
    "i-cursor": "i-cursor", "info": "info", "left-from-line": "long-arrow-left",
    "left-right": "arrows-h", "left-to-line": "step-backward", "list-check": "tasks",
    "location-dot": "map-marker", "magnifying-glass": "search",
    "magnifying-glass-minus": "search-minus", "magnifying-glass-plus": "search-plus",
    "maximize": "arrows-alt", "microphone": "microphone", "minimize": "compress",
    "minus": "minus", "music": "music", "network-wired": "sitemap", "not-equal": "ban",
    "notdef": "question", "paste": "clipboard", "pen": "pencil",
    "pen-slash": "pencil-square-o", "phone-flip": "phone", "play": "play",
    "play-pause": "play-circle", "plus": "plus", "power-off": "power-off",
    "rectangle-xmark": "window-close", "right-from-line": "long-arrow-right",
    "right-to-line": "step-forward", "rss": "rss", "satellite-dish": "podcast",
    "screwdriver-wrench": "wrench", "sliders": "sliders", "spinner": "spinner",
    "square": "square", "square-check": "check-square", "square-plus": "plus-square",
    "tower-broadcast": "signal", "trash": "trash", "trash-can": "trash-o",
    "trash-can-clock": "history", "triangle-exclamation": "exclamation-triangle",
    "up-down": "arrows-v", "up-right-and-down-left-from-center": "expand",
    "user": "user", "user-gear": "user-circle-o", "volume-high": "volume-up",
    "volume-xmark": "volume-off", "wave-square": "line-chart", "xmark": "times",
    "eraser": "eraser", "square-minus": "minus-square",
}
# Regular face: the outlined forms where Fork Awesome has them.
REGULAR = dict(SOLID)
REGULAR.update({
    "square": "square-o", "square-check": "check-square-o", "square-minus": "minus-square-o",
    "square-plus": "plus-square-o", "circle-check": "check-circle-o",
    "circle-xmark": "times-circle-o", "circle-question": "question-circle-o",
    "notdef": "question-circle-o", "trash-can": "trash-o",
})
# Names drawn from DejaVu Sans Bold: the digits and the full stop.
FROM_TEXT = {str(d): str(d) for d in range(10)}
FROM_TEXT["period"] = "."


def read_table(path):
    """(style, name, code point) rows of the icon name table."""
    text = open(path, encoding="utf-8").read()
    rows = []
    for style, body in re.findall(r"constexpr IconRow (k\w+)\[\] = \{(.*?)\n\};", text, re.S):
        for name, cp in re.findall(r'\{"([^"]+)", 0x([0-9A-Fa-f]+)\}', body):
            rows.append((style, name, int(cp, 16)))
    return rows


def read_codes(path):
    """Code points of icon_codes.h (constexpr int32_t ICON_X = 0x...;)."""
    return [int(cp, 16) for cp in re.findall(r"=\s*0x([0-9A-Fa-f]+)", open(path, encoding="utf-8").read())]


def copy_glyph(target, source, source_name, code_point, scale):
    """Copies the source glyph (a glyph name, or a one-character text taken by its code point)."""
    if len(source_name) == 1:
        source_name = source[ord(source_name)].glyphname
    if source_name not in source:
        sys.exit("make_icon_faces: the source font has no glyph " + source_name)
    source.selection.none()
    source.selection.select(source_name)
    source.copy()
    target.selection.none()
    target.selection.select(("unicode",), code_point)
    target.paste()
    glyph = target[code_point]
    if scale != 1.0:
        glyph.transform(psMat.scale(scale))
    glyph.width = int(round(source[source_name].width * scale))
    glyph.glyphname = "uni%04X" % code_point if code_point < 0x10000 else "u%X" % code_point


def build(family, style_name, entries, icons, text, out_path):
    font = fontforge.font()
    font.encoding = "UnicodeFull"
    font.em = icons.em
    font.ascent, font.descent = icons.ascent, icons.descent
    font.familyname = family
    font.fontname = family.replace(" ", "") + "-" + style_name
    font.fullname = family + " " + style_name
    font.copyright = ("Icon glyphs from Fork Awesome (SIL OFL 1.1), digits from DejaVu Sans "
                      "(Bitstream Vera licence); see the licence texts beside this script.")
    for code_point, (source, name) in sorted(entries.items()):
        if source == "text":
            copy_glyph(font, text, name, code_point, icons.em / text.em)
        else:
            copy_glyph(font, icons, name, code_point, 1.0)
    space = font.createChar(0x20, "space")
    space.width = icons.em // 4
    font.generate(out_path, flags=("opentype",))


def main():
    table_path, codes_path, out_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    icons = fontforge.open(FORK_AWESOME)
    text = fontforge.open(DEJAVU_BOLD)
    rows = read_table(table_path)
    faces = {"kSolid": {}, "kRegular": {}, "kBrands": {}}
    for style, name, cp in rows:
        if style == "kBrands":
            faces[style][cp] = ("icons", "link")
        elif name in FROM_TEXT:
            faces[style][cp] = ("text", FROM_TEXT[name])
        else:
            names = REGULAR if style == "kRegular" else SOLID
            if name not in names:
                sys.exit("make_icon_faces: no glyph chosen for %s %s" % (style, name))
            faces[style][cp] = ("icons", names[name])
    # The regular face also carries every solid code point (in its outlined form where one
    # exists), so a widget that picks the regular face for a solid code point still shows it.
    for style, name, cp in rows:
        if style == "kSolid" and cp not in faces["kRegular"]:
            faces["kRegular"][cp] = faces["kSolid"][cp] if name in FROM_TEXT else ("icons", REGULAR[name])
    # And the solid face every regular code point, in its solid form.
    for style, name, cp in rows:
        if style == "kRegular" and cp not in faces["kSolid"]:
            faces["kSolid"][cp] = ("icons", SOLID[name])
    # Code points the widgets name must be in the solid face.
    solid_codes = set(faces["kSolid"])
    missing = [hex(cp) for cp in read_codes(codes_path) if cp not in solid_codes]
    if missing:
        sys.exit("make_icon_faces: icon_codes.h names code points without a glyph: " + " ".join(missing))
    os.makedirs(out_dir, exist_ok=True)
    for style, file_name, style_name in (("kSolid", "fas.otf", "Solid"), ("kRegular", "far.otf", "Regular"),
                                         ("kBrands", "fab.otf", "Brands")):
        build("Orlavex Icons", style_name, faces[style], icons, text, os.path.join(out_dir, file_name))


if __name__ == "__main__":
    main()
