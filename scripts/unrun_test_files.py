#!/usr/bin/env python3
"""Names the test files none of whose tests a sanitizer run would run.

Usage: unrun_test_files.py BUILD_DIR OUT [--record FILE] [--exclude REGEX] [--skip-label L] FOLDER...

BUILD_DIR holds test programs of the folders (test_<folder>) with every test file in them. A test
of theirs does not run when its full name (Suite.Case) matches --exclude, when CTest carries it
with the label --skip-label (the `long` runs), or, given --record (the file test_groups.py
--record-threads wrote for the address-checked run: "T name" for a test that started threads,
"- name" for one that did not), when the record marks it "-" (the thread checker runs only the
tests that started threads). OUT gets one source path a line: the files whose every test does not
run. A sanitizer build leaves those out (ORLAVEX_LEFT_OUT_TEST_FILES). A file with a test that
would run stays in, and so does a file with a test the record does not name.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile


def labelled(build, label):
    """The names of the build's CTest tests that carry the label (a parameterised case's CTest name
    carries its value after "  # GetParam() = ")."""
    listing = subprocess.run(["ctest", "--show-only=json-v1", "-L", "^%s$" % re.escape(label)], cwd=build,
                             capture_output=True, text=True, check=True).stdout
    return {t["name"].split("  # ", 1)[0] for t in json.loads(listing).get("tests", [])}


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("out")
    ap.add_argument("folders", nargs="+")
    ap.add_argument("--record", default="")
    ap.add_argument("--exclude", default="")
    ap.add_argument("--skip-label", default="")
    args = ap.parse_args()
    exclude = re.compile(args.exclude) if args.exclude else None
    skipped = labelled(args.build, args.skip_label) if args.skip_label else set()
    marks = {}
    if args.record:
        with open(args.record, encoding="utf-8") as f:
            for line in f:
                mark, _, name = line.rstrip("\n").partition(" ")
                if name:
                    # A test that ran threads in any of its runs counts as threaded.
                    marks[name] = "T" if mark == "T" or marks.get(name) == "T" else "-"

    def runs(name):
        if exclude and exclude.search(name):
            return False
        if name in skipped:
            return False
        return not args.record or marks.get(name) != "-"

    running, idle = set(), set()
    for folder in args.folders:
        exe = os.path.join(args.build, "tests", "test_" + folder)
        if not os.path.exists(exe):
            continue
        with tempfile.TemporaryDirectory() as tmp:
            listing = os.path.join(tmp, "list.json")
            subprocess.run([exe, "--gtest_list_tests", "--gtest_output=json:" + listing],
                           check=True, stdout=subprocess.DEVNULL)
            with open(listing, encoding="utf-8") as f:
                suites = json.load(f)["testsuites"]
        for suite in suites:
            for test in suite["testsuite"]:
                source = os.path.realpath(test["file"])
                (running if runs(suite["name"] + "." + test["name"]) else idle).add(source)
    with open(args.out, "w", encoding="utf-8") as f:
        for source in sorted(idle - running):
            # Only whole test files: a test defined elsewhere leaves the file that holds it in.
            if source.endswith("_test.cpp"):
                f.write(source + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
