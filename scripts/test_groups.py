#!/usr/bin/env python3
"""Runs the test executables of a build one test suite per process, several processes at once.

Usage: test_groups.py BUILD_DIR [--jobs N] [--timeout S] [--exclude REGEX] [--skip-label L]
                      [--record-threads FILE | --threaded-only FILE] FOLDER...

The sanitizer runs use this instead of one process per test case: an instrumented executable
takes most of a second to start, which over some 1,300 cases cost more than the tests. A suite's
cases run in one process in their order; the instances of a value-parameterised test are spread
over as many processes as there are jobs. Cases whose full name (Suite.Case) matches the exclusion
pattern are left out, and so are the cases CTest carries with the label given by --skip-label
(the `long` runs, which the test command leaves out). --record-threads has every test write to FILE
whether threads ran during it (tests/support/thread_watch.cpp); --threaded-only then runs only the
cases that FILE says ran threads, and those it does not name. Every failing group is printed with the end of its output, and the exit
status is 1 if any failed.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import time


def list_cases(exe):
    out = subprocess.run([exe, "--gtest_list_tests"], capture_output=True, text=True, check=True).stdout
    suite, cases = None, []
    for line in out.splitlines():
        if not line.strip() or line.startswith("Running main"):
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
            continue
        cases.append(suite + line.split("#")[0].strip())
    return cases


def labelled(build, label):
    """The names of the build's CTest tests that carry the label."""
    listing = subprocess.run(["ctest", "--show-only=json-v1", "-L", "^%s$" % re.escape(label)], cwd=build,
                             capture_output=True, text=True, check=True).stdout
    return {t["name"] for t in json.loads(listing).get("tests", [])}


def groups_of(cases, jobs):
    """A suite's plain cases form one group. The instances of a value-parameterised test (names
    ending in /N: tables of cases, and the long sharded ones) are dealt round-robin into as many
    groups as there are jobs, so long instances still run side by side."""
    groups, index = [], {}
    instances = {}
    for case in cases:
        suite, name = case.split(".", 1)
        m = re.search(r"/\d+$", name)
        if m:
            test = case[: len(case) - len(m.group(0))]
            members = instances.setdefault(test, [])
            key = "%s/%d" % (test, len(members) % max(1, jobs))
            members.append(case)
        else:
            key = suite
        if key not in index:
            index[key] = len(groups)
            groups.append((key, []))
        groups[index[key]][1].append(case)
    return groups


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("folders", nargs="+")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("--exclude", default="")
    ap.add_argument("--skip-label", default="")
    ap.add_argument("--record-threads", default="")
    ap.add_argument("--threaded-only", default="")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    exclude = re.compile(args.exclude) if args.exclude else None
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

    skipped = labelled(build, args.skip_label) if args.skip_label else set()
    if args.threaded_only:
        # Cases that ran without threads in the recording; a case it does not name runs.
        with open(args.threaded_only, encoding="utf-8") as f:
            marks = [line.split(" ", 1) for line in f.read().splitlines() if " " in line]
        threaded = {name for mark, name in marks if mark == "T"}
        skipped |= {name for mark, name in marks if mark == "-"} - threaded
    work = []
    left_out = 0
    for folder in args.folders:
        exe = os.path.join(build, "tests", "test_" + folder)
        if not os.path.exists(exe):
            continue
        listed = [c for c in list_cases(exe) if not (exclude and exclude.search(c))]
        cases = [c for c in listed if c not in skipped]
        left_out += len(listed) - len(cases)
        for key, members in groups_of(cases, args.jobs):
            work.append((folder, exe, key, members))
    # Parameterised groups (the sharded long tests among them) first, then larger groups first,
    # so that the long ones do not start last.
    work.sort(key=lambda w: (not re.search(r"/\d+$", w[2]), -len(w[3])))

    env = dict(os.environ, ORLAVEX_SOURCE_DIR=source, ORLAVEX_BINARY_DIR=build)
    if args.record_threads:
        open(args.record_threads, "w").close()
        env["ORLAVEX_THREADED_TESTS"] = os.path.abspath(args.record_threads)

    def run(item):
        folder, exe, key, members = item
        cwd = os.path.join(build, "testrun", folder)
        os.makedirs(cwd, exist_ok=True)
        start = time.monotonic()
        timeout = args.timeout * min(len(members), 3)
        try:
            r = subprocess.run([exe, "--gtest_filter=" + ":".join(members)], cwd=cwd, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
            status, output = r.returncode, r.stdout.decode(errors="replace")
        except subprocess.TimeoutExpired as e:
            status = "timeout after %d s" % timeout
            output = (e.stdout or b"").decode(errors="replace")
        return item, status, time.monotonic() - start, output

    started = time.monotonic()
    failed = []
    done = 0
    with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
        futures = [pool.submit(run, item) for item in work]
        for future in concurrent.futures.as_completed(futures):
            (folder, _, key, members), status, seconds, output = future.result()
            done += 1
            ok = status == 0
            print("%4d/%d %-6s test_%s %s (%d cases) %.1f s" % (done, len(work), "ok" if ok else "FAILED",
                                                               folder, key, len(members), seconds), flush=True)
            if not ok:
                failed.append("test_%s %s: %s" % (folder, key, status))
                print(output[-6000:], flush=True)
    cases = sum(len(w[3]) for w in work)
    left = " (%d left out by label or thread record)" % left_out if left_out else ""
    print("%d cases in %d processes, %.0f s%s" % (cases, len(work), time.monotonic() - started, left))
    if failed:
        print("Failed:\n  " + "\n  ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
