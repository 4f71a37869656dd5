#!/usr/bin/env python3
"""The closing lines of a stage of the test command: one line of the cases run, passed, skipped and
failed, then each skipped case with the reason it gave and each failed case. With ORLAVEX_FAILED_CASES
set to a file, the failed cases are also appended to it ("STAGE: CASE" lines).

Usage: stage_summary.py STAGE JUNIT_FILE    (a CTest run's --output-junit file)
As a module: cases(output) reads GoogleTest's output of one process, summary(stage, results) prints.
"""
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

RESULT = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] ([^\s,]+)(?:, where .*)? \(\d+ ms\)$", re.M)
START = re.compile(r"^\[ RUN      \] (\S+)$", re.M)


def cases(output):
    """[(name, "passed" | "failed" | "skipped", reason)] of the cases GoogleTest ran in the output; a
    case that started and has no result (a crash, a time-out) counts as failed. A case that a test
    runs again in a child of its own (whose output comes first) counts once, with its last result."""
    results, started = {}, {}
    for m in START.finditer(output):
        started.setdefault(m.group(1), m.end())
    ended = set()
    for m in RESULT.finditer(output):
        kind, name = m.group(1), m.group(2)
        ended.add(name)
        reason = ""
        if kind == "SKIPPED":
            reason = "no reason given"
            # The text between the case's start and its result: "file:line: Skipped" and the reason.
            body = output[started.get(name, m.start()):m.start()]
            at = body.rfind(": Skipped\n")
            if at >= 0 and body[at + len(": Skipped\n"):].strip():
                reason = " ".join(body[at + len(": Skipped\n"):].split())[:300]
        results[name] = (name, {"OK": "passed", "FAILED": "failed", "SKIPPED": "skipped"}[kind], reason)
    for name in started:
        if name not in ended:
            results[name] = (name, "failed", "no result (crash or time-out)")
    return list(results.values())


def summary(stage, results):
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    for _, status, _ in results:
        counts[status] += 1
    print("== %s: %d cases run, %d passed, %d skipped, %d failed" %
          (stage, len(results), counts["passed"], counts["skipped"], counts["failed"]))
    for name, status, reason in sorted(results):
        if status == "skipped" or (status == "failed" and reason):
            print("   %s %s: %s" % (status, name, reason))
        elif status == "failed":
            print("   failed %s" % name)
    # The test command repeats every stage's failed cases in its last lines, where a log cut to
    # its end still shows them.
    recap = os.environ.get("ORLAVEX_FAILED_CASES")
    if recap and counts["failed"]:
        with open(recap, "a") as f:
            for name, status, _ in sorted(results):
                if status == "failed":
                    f.write("%s: %s\n" % (stage, name))


def junit_results(path):
    results = []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        name, status = case.get("name"), case.get("status")
        out = case.findtext("system-out") or ""
        if name.endswith("_NOT_BUILT"):
            # The placeholder of a test program the build did not make: its tests did not run.
            results.append((name, "failed", "its test program was not built"))
        elif status == "run":
            results.append((name, "passed", ""))
        elif status == "fail":
            results.append((name, "failed", ""))
        else:
            found = [r for r in cases(out) if r[1] == "skipped"]
            results.append((name, "skipped", found[0][2] if found else "not run (%s)" % status))
    return results


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    summary(sys.argv[1], junit_results(sys.argv[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
