#!/usr/bin/env python3
"""Names the test files none of whose tests ran threads, from a run's thread record.

Usage: unthreaded_files.py BUILD_DIR RECORD OUT FOLDER...

RECORD is the file test_groups.py --record-threads wrote for the run of BUILD_DIR's test programs
of the folders ("T name" for a test that started threads, "- name" for one that did not). OUT gets
one source path a line: the files whose every test the record marks "-". The thread-checked build
leaves those out (ORLAVEX_UNTHREADED_TEST_FILES): the thread checker would run none of their
tests. A file with a test the record does not name stays in.
"""
import json
import os
import subprocess
import sys
import tempfile


def main() -> int:
    build, record, out, folders = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    marks = {}
    with open(record, encoding="utf-8") as f:
        for line in f:
            mark, _, name = line.rstrip("\n").partition(" ")
            if name:
                # A test that ran threads in any of its runs counts as threaded.
                marks[name] = "T" if mark == "T" or marks.get(name) == "T" else "-"
    threaded_or_unknown, unthreaded = set(), set()
    for folder in folders:
        exe = os.path.join(build, "tests", "test_" + folder)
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
                name = suite["name"] + "." + test["name"]
                source = os.path.realpath(test["file"])
                if marks.get(name) == "-":
                    unthreaded.add(source)
                else:
                    threaded_or_unknown.add(source)
    with open(out, "w", encoding="utf-8") as f:
        for source in sorted(unthreaded - threaded_or_unknown):
            f.write(source + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
