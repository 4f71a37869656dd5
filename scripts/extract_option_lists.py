#!/usr/bin/env python3
"""Writes the fixed enumeration option lists as macro rows from their Markdown tables.

Usage: extract_option_lists.py DOC.md > settings/declarations/option_lists.def

Each list starts with a bold heading "List N: title." followed by a table whose first
column is the value and whose next one or two columns are the quoted option text and
label (one text column: the label is the option text). Lists given by a rule instead of
a table are written by hand into the .def after generation; the script reports them.
"""
import re
import sys

HEAD = re.compile(r'^\*\*List (\d+): (.*?)\*\*')
ROW = re.compile(r'^\|\s*(-?\d+)\s*\|(.*)\|\s*$')
QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')


def lists(lines):
    current = None
    for line in lines:
        m = HEAD.match(line)
        if m:
            if current:
                yield current
            current = [int(m.group(1)), m.group(2).rstrip('.'), []]
            continue
        if line.startswith('# ') and current:
            yield current
            current = None
            continue
        if current is None:
            continue
        r = ROW.match(line)
        if not r:
            continue
        cells = [c.strip() for c in r.group(2).split('|')]
        texts = []
        for c in cells:
            q = QUOTED.fullmatch(c)
            if q is None:
                break
            texts.append(q.group(1))
        if not texts:
            continue
        label = texts[1] if len(texts) > 1 else texts[0]
        current[2].append((int(r.group(1)), texts[0], label))
    if current:
        yield current


def main():
    with open(sys.argv[1], encoding='utf-8') as f:
        found = list(lists(f.read().splitlines()))
    for number, title, rows in found:
        print(f'OPTION_LIST({number}, "{title}")')
        for value, text, label in rows:
            print(f'OPTION_ROW({value}, "{text}", "{label}")')
        if not rows:
            print(f'list {number} has no table', file=sys.stderr)


if __name__ == '__main__':
    main()
