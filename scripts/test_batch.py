#!/usr/bin/env python3
"""Writes one compilation unit that compiles several test files together.

Usage: test_batch.py OUT FILE...

Most of a test file's compile time goes into what every test file repeats (GoogleTest, the
standard headers, the project headers): compiled together, they pay for it once. Each file
keeps its own names: its body goes into an unnamed namespace inside a namespace of its own, so
helpers with the same name in two files do not meet. The headers a file includes are included
first, outside those namespaces; the file's own #include lines then find them already included.
Macros a file defines are undefined after it.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
DEFINE = re.compile(r'^\s*#\s*define\s+([A-Za-z_][A-Za-z_0-9]*)')


def main() -> int:
    out, files = sys.argv[1], sys.argv[2:]
    headers, seen = [], set()
    bodies = []
    for index, path in enumerate(files):
        path = os.path.abspath(path)
        folder = os.path.dirname(path)
        macros = []
        with open(path, encoding="utf-8") as source:
            for line in source:
                m = INCLUDE.match(line)
                if m:
                    kind, name = m.groups()
                    local = os.path.join(folder, name)
                    if kind == '"' and os.path.exists(local):
                        text = '#include "%s"' % local
                    elif kind == '"':
                        text = '#include "%s"' % name
                    else:
                        text = "#include <%s>" % name
                    if text not in seen:
                        seen.add(text)
                        headers.append(text)
                    continue
                m = DEFINE.match(line)
                if m and m.group(1) not in macros:
                    macros.append(m.group(1))
        body = ["namespace orlavex_batch_%d { namespace {" % index, '#include "%s"' % path, "} }"]
        body += ["#undef %s" % name for name in macros]
        bodies.append("\n".join(body))
    text = "// Generated: test files compiled together.\n" + "\n".join(headers) + "\n" + "\n".join(bodies) + "\n"
    try:
        with open(out, encoding="utf-8") as old:
            if old.read() == text:
                return 0
    except OSError:
        pass
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    with open(out, "w", encoding="utf-8") as new:
        new.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
