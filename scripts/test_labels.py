#!/usr/bin/env python3
"""The test command's stages by the labels tests declare beside them (tests/support/test_labels.h).

The plain build runs the tests that carry a label of PLAIN (and the checks outside the folders'
programs: `layers`, `smoke`); the address-checked build every test of the folders that carries no
label of PLAIN; the thread-checked build those of them that carry `threads` and not
`threads_elsewhere`. A test with a label of PLAIN (it starts the program, a JACK server, a
browser, an X server or a network namespace, or needs the plain build's time or priorities) runs
in the plain build alone.

Usage:
  test_labels.py files STAGE FILE...     the test files a build of STAGE (plain, address, thread)
                                         compiles, one a line, from their declarations (CMake,
                                         cmake/Orlavex.cmake); files not named *_test.cpp stay
  test_labels.py ctest-regex             the label pattern of the plain build's CTest run
As a module: labels(exe) runs a test program for its listing, stage_runs(stage, labels) says
whether a stage runs a test.
"""
import os
import re
import subprocess
import sys
import tempfile

# Labels whose tests run in the plain build (when the sanitizer builds follow), and there alone.
PLAIN = {"e2e", "jack", "xvfb", "browser", "netns", "long", "realtime", "plain"}
# The tests outside the folders' programs (the checks of the sources, the executable's start).
OUTSIDE = {"layers", "smoke"}

MARK = re.compile(r'ORLAVEX_(FILE_)?LABELS\("([^"]*)"\)')


def stage_runs(stage, labels):
    """Whether the stage's build runs a test of those labels (a set)."""
    if stage == "plain":
        return bool(labels & (PLAIN | OUTSIDE))
    if stage == "address":
        return not labels & PLAIN
    if stage == "thread":
        return ("threads" in labels and not labels & {"threads_elsewhere", "known_race"}
                and not labels & PLAIN)
    if stage == "all":
        return True
    raise ValueError("unknown stage " + stage)


def starts_no_threads(labels):
    """Whether a test of those labels starts no threads: the test programs fail a test that starts
    threads without a label saying so (tests/support/test_labels.cpp)."""
    return not labels & ({"threads", "threads_elsewhere", "known_race"} | PLAIN)


def declared(path):
    """(labels of the whole file, labels of single tests) as the file's text declares them."""
    whole, single = set(), set()
    with open(path, encoding="utf-8", errors="replace") as f:
        for m in MARK.finditer(f.read()):
            (whole if m.group(1) else single).update(m.group(2).split())
    return whole, single


def file_compiled(stage, path):
    """Whether a build of the stage compiles the test file: it holds a test that the stage may run."""
    if stage == "all" or not path.endswith("_test.cpp"):
        return True
    whole, single = declared(path)
    if stage == "plain":
        return bool((whole | single) & PLAIN)
    if whole & PLAIN:
        return False
    if stage == "thread":
        return "threads" in whole | single and not whole & {"threads_elsewhere", "known_race"}
    return True


def labels(exe):
    """{full test name: (file, set of labels)} as the test program lists them."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "labels")
        r = subprocess.run([exe], env=dict(os.environ, ORLAVEX_LIST_LABELS=out), capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("%s could not list its tests' labels:\n%s%s" % (exe, r.stdout, r.stderr))
        result = {}
        with open(out, encoding="utf-8") as f:
            for line in f:
                name, source, words = line.rstrip("\n").split("\t")
                result[name] = (source, set(words.split()))
        return result


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "files":
        stage = sys.argv[2]
        for path in sys.argv[3:]:
            if file_compiled(stage, path):
                print(path)
        return 0
    if sys.argv[1:] == ["ctest-regex"]:
        print("^(%s)$" % "|".join(sorted(PLAIN | OUTSIDE)))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
