#!/usr/bin/env python3
"""Writes a test section of declaration rows from the declaration documents named on the command
line: for each item class, the first setting the documents declare in the bullet form

    - `NAME` (`PClass`, class values...): key "K"; long name "N"; label(s) "A", "B"; ...

preferring one whose identifier the identifier table holds (a class whose settings have no
number yet takes its first setting under a number the table leaves free, with the name in a
comment). The output is a header holding generated_rows::kRows; each row is one SectionRow with the
declared key, long name, labels and class values (range a..b, divisor D, curve C, decimals N or
decimals code 0x..., display xM, dB reference R, switch style S, flag F, integer scale, option
list with N and T). The initial value is the range's lower end (the documents give engine
settings, which a test section has none of). The tests declare these rows and compare every item
with its row. Headings and pages come from the table rows of the form

    | `NAME` (number) | `PHr` | | | "caption" | flag F, style S, links -1, -1 | ...
    | `NAME` (number) | `PSubLevel` | | | "label" | level L, no title | ...

Usage: extract_test_rows.py OUTPUT.h PARAM_IDS.def DOCUMENT...
"""
import re
import sys

CLASSES = {"PBool": "Bool", "PFloat": "Float", "PFloatDb": "FloatDb", "PFloatRev": "FloatRev",
           "PFloatInvDisp": "FloatInvDisp", "PInt": "Int", "PEnum": "Enum", "PPeq": "Peq"}
BULLET = re.compile(r"^- `([A-Za-z][A-Za-z0-9_]*)` \(`(P[A-Za-z]+)`(.*?)\): (key .*)$")
TABLE = re.compile(r'^\| `([A-Za-z][A-Za-z0-9_]*)` \((\d+)\) \| `(PHr|PSubLevel)` \| *\| *\| "([^"]*)" \| ([^|]*)\|')
QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def number(text):
    return float(int(text, 16)) if text.lower().startswith("0x") else float(text)


def parse_values(cls, values):
    """The class values of a bullet as payload fields; None when a value is not understood."""
    payload = {}
    text = values.split(";")[0]
    options = []
    if cls == "PEnum":
        head, _, tail = values.partition(";")
        for m in re.finditer(r'(-?\d+) "([^"]*)" "([^"]*)"', head):
            options.append((int(m.group(1)), m.group(2), m.group(3)))
        text = tail
        if not options:
            return None, None
    for part in (p.strip() for p in text.split(",")):
        if not part:
            continue
        m = re.fullmatch(r"(-?[\d.]+)\.\.(-?[\d.]+)", part)
        if m:
            payload["minimum"], payload["maximum"] = float(m.group(1)), float(m.group(2))
            continue
        m = re.fullmatch(r"(D|C|N|T|scale|decimals|decimals code|dB reference|switch style|flag F) (-?(?:0x)?[\dA-Fa-f.]+)",
                         part)
        if m:
            key = {"D": "resolution", "C": "curve", "N": "optionCount", "T": "resolution", "scale": "resolution",
                   "decimals": "decimals", "decimals code": "decimals", "dB reference": "reference",
                   "switch style": "style", "flag F": "flag"}[m.group(1)]
            payload[key] = number(m.group(2))
            continue
        m = re.fullmatch(r"x(-?[\d.]+)", part)
        if m:
            payload["multiplier"] = float(m.group(1))
            continue
        m = re.fullmatch(r"mode argument (\d)", part) or re.search(r"\(mode argument (\d)\)", part)
        if m:
            payload["curveMode"] = int(m.group(1))
            continue
        if cls == "PPeq":
            continue  # the engine records a curve is bound to
        return None, None
    return payload, options


def parse_texts(rest):
    """key, long name and labels of the part after the class values."""
    fields = {}
    for part in rest.split('"; '):
        m = re.match(r"(key|long name|labels?) (.*)", part.strip())
        if not m:
            continue
        texts = QUOTED.findall(m.group(2) + ('"' if m.group(2).count('"') % 2 else ""))
        fields["labels" if m.group(1).startswith("label") else m.group(1)] = texts
    if "key" not in fields or "long name" not in fields or "labels" not in fields:
        return None
    return fields["key"][0], fields["long name"][0], fields["labels"][:4]


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    table = open(argv[2], encoding="utf-8").read()
    known = set(re.findall(r"PARAM_ID\((\w+),", table))
    taken = {int(n) for n in re.findall(r"PARAM_ID\(\w+,\s*(-?\d+)\)", table)}
    free_numbers = (n for n in range(14649, 0, -1) if n not in taken)
    rows, unnumbered, structural = {}, {}, {}
    for doc in argv[3:]:
        for line in open(doc, encoding="utf-8"):
            t = TABLE.match(line)
            if t and t.group(3) not in structural and t.group(1) in known and t.group(4):
                values = dict(re.findall(r"(flag|style|level) (-?\d+)", t.group(5)))
                if (t.group(3) == "PHr" and {"flag", "style"} <= values.keys()) or "level" in values:
                    structural[t.group(3)] = (t.group(1), t.group(4), values)
                continue
            m = BULLET.match(line.rstrip("\n"))
            if not m or m.group(2) not in CLASSES or m.group(2) in rows:
                continue
            payload, options = parse_values(m.group(2), m.group(3))
            texts = parse_texts(m.group(4))
            if payload is None or texts is None:
                continue
            if m.group(1) in known:
                rows[m.group(2)] = (m.group(1), payload, options, texts)
            else:
                unnumbered.setdefault(m.group(2), (m.group(1), payload, options, texts))
    for cls, row in unnumbered.items():
        rows.setdefault(cls, row)
    options_text, rows_text = [], []
    for cls in CLASSES:
        if cls not in rows:
            continue
        name, payload, options, (key, long_name, labels) = rows[cls]
        ident = name
        if name not in known:
            ident = str(next(free_numbers))
            rows_text.append(f"    // {name}, under a free number")
        if options:
            entries = ", ".join(f"{{{v}, {c_string(k)}, {c_string(c)}}}" for v, k, c in options)
            options_text.append(f"inline const EnumOption kOptions_{name}[] = {{{entries}}};")
        fields = [f".cls = RowClass::{CLASSES[cls]}", f".id = {ident}", f".key = {c_string(key)}",
                  f".name = {c_string(long_name)}", ".labels = {" + ", ".join(c_string(l) for l in labels) + "}"]
        values = []
        for field in ["decimals", "minimum", "maximum", "resolution", "curve", "reference", "multiplier", "style",
                      "flag", "optionCount", "curveMode"]:
            if field not in payload:
                continue
            v = payload[field]
            if field == "optionCount":
                values.append(f".options = kOptions_{name}")
            if field in ("decimals", "style", "optionCount", "curveMode"):
                values.append(f".{field} = {int(v)}")
            elif field == "flag":
                values.append(f".flag = {'true' if v else 'false'}")
            else:
                values.append(f".{field} = {v!r}")
        if cls == "PBool" and "flag" not in payload:
            values.append(".flag = false")
        fields.append(".payload = {" + ", ".join(values) + "}")
        fields.append(f".initValue = {payload.get('minimum', 0.0)!r}")
        rows_text.append("    {" + ", ".join(fields) + "},")
    for cls, (name, caption, values) in structural.items():
        if cls == "PHr":
            rows_text.append(f"    {{.cls = RowClass::Heading, .id = {name}, .labels = {{{c_string(caption)}}}, "
                             f".payload = {{.style = {values['style']}, .flag = {'true' if values['flag'] != '0' else 'false'}}}}},")
        else:
            rows_text.append(f"    {{.cls = RowClass::Page, .id = {name}, .labels = {{{c_string(caption)}}}, "
                             f".payload = {{.level = {values['level']}}}}},")
    with open(argv[1], "w", encoding="utf-8") as out:
        out.write("#pragma once\n")
        out.write("// One declaration row per item class, as the declaration documents declare its first\n")
        out.write("// setting. Generated by scripts/extract_test_rows.py; do not edit by hand.\n")
        out.write('#include "params/p_enum.h"\n#include "params/param_ids.h"\n')
        out.write('#include "settings/declarations/section_rows.h"\n\nnamespace generated_rows {\n\n')
        out.write("\n".join(options_text) + "\n\ninline const SectionRow kRows[] = {\n")
        out.write("\n".join(rows_text) + "\n};\n\n}  // namespace generated_rows\n")
    print(f"{len(rows) + len(structural)} classes: {', '.join(list(rows) + list(structural))}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
