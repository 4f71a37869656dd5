#!/usr/bin/env python3
"""Runs the test executables of a build a few test suites per process, several processes at once.

Usage: test_groups.py BUILD_DIR --stage address|thread [--threads any|none|some] [--jobs N]
                      [--timeout S] [--batch N] FOLDER...

The sanitizer runs use this instead of one process per test case: an instrumented executable
takes most of a second to start, which over some 1,300 cases cost more than the tests. The stage
chooses the cases by the labels the tests declare (scripts/test_labels.py, stage_runs). A suite's
cases run in one process in their order, and neighbouring suites of one program share a process
(but the suites of a test labelled `own_process`) up to a number of cases (--batch; by default
about 24 processes a job in all, fewer cases a process as the work runs out; 1 runs one suite a
process, the larger first); the instances of a value-parameterised test are spread over as many
processes as there are jobs. The processes share one file of transform plans
(ORLAVEX_FFTW_WISDOM, tests/support/test_support.cpp). Every failing process is printed with the
output of its failed cases and the end of its output; the run ends with the line of cases run,
passed, skipped and failed and each skip's reason (scripts/stage_summary.py), and the exit status
is 1 if any failed. --threads none runs only the cases whose labels say they start no threads (the
test command runs those beside the plain suite, in the idle scheduling class: none of them waits on
another thread or process against a clock), --threads some only the others; each part keeps a file
of transform plans of its own.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stage_summary  # noqa: E402
import test_labels  # noqa: E402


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


class Queue:
    """Hands out the work a process at a time. The parameterised suites and the groups of
    instances (tables of cases, the sharded long tests among them) go first, each alone; then the
    plain suites, the largest programs first, each program's suites in the order it lists them,
    several neighbouring suites of one program to a process (but the suites of a test labelled
    `own_process`):
    each process of an instrumented program costs a few tenths of a second of its own (the start,
    the first transform plans and tables, the leak check at exit), which over a thousand small
    suites came to a tenth of the run. A process takes at most `size` cases, and fewer as the work
    runs out (an eighth of what is left per job), so that the last ones leave no core idle for
    long. A suite is never split."""

    def __init__(self, work, jobs, size, alone=frozenset()):
        self.lock = threading.Lock()
        self.jobs = max(1, jobs)
        self.size = size
        self.single = [w for w in work if "/" in w[2] or w[2] in alone]
        self.single.sort(key=lambda w: -len(w[3]))
        plain = [w for w in work if w not in self.single]
        totals = {}
        for w in plain:
            totals[w[0]] = totals.get(w[0], 0) + len(w[3])
        order = {folder: i for i, folder in enumerate(sorted(totals, key=lambda f: -totals[f]))}
        if size > 1:
            self.plain = sorted(plain, key=lambda w: order[w[0]])  # stable: each program's own order
        else:  # one suite a process: the larger first
            self.plain = sorted(plain, key=lambda w: -len(w[3]))
        self.left = sum(len(w[3]) for w in work)
        self.taken = 0

    def take(self):
        with self.lock:
            if self.single:
                item = self.single.pop(0)
            elif self.taken < len(self.plain):
                first = self.plain[self.taken]
                cap = min(self.size, max(1, self.left // (8 * self.jobs)))
                keys, members = [first[2]], list(first[3])
                self.taken += 1
                while self.taken < len(self.plain):
                    nxt = self.plain[self.taken]
                    if nxt[0] != first[0] or len(members) + len(nxt[3]) > cap:
                        break
                    keys.append(nxt[2])
                    members.extend(nxt[3])
                    self.taken += 1
                key = keys[0] if len(keys) == 1 else "%s..%s" % (keys[0], keys[-1])
                item = (first[0], first[1], key, members)
            else:
                return None
            self.left -= len(item[3])
            return item


def failed_parts(output):
    """The output of each failed case (from its RUN line to its FAILED line)."""
    parts = []
    for m in re.finditer(r"^\[  FAILED  \] (\S+) \(", output, re.M):
        start = output.rfind("[ RUN      ] " + m.group(1) + "\n", 0, m.start())
        if start >= 0:
            parts.append(output[start:m.end()][-6000:])
    return parts


def sanitizer_reports(output):
    """The first two sanitizer reports in full (from the WARNING or ERROR line to their SUMMARY):
    the end of a long output holds only a report's last frames."""
    reports = []
    for m in re.finditer(r"^(==\d+==ERROR: \w+Sanitizer|WARNING: ThreadSanitizer).*$", output, re.M):
        end = output.find("SUMMARY: ", m.start())
        end = len(output) if end < 0 else output.find("\n", end) + 1 or len(output)
        reports.append(output[m.start():end][:20000])
        if len(reports) == 2:
            break
    return reports


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("folders", nargs="+")
    ap.add_argument("--stage", required=True, choices=["address", "thread"])
    ap.add_argument("--threads", default="any", choices=["any", "none", "some"],
                    help="the cases run: all, those that start no threads, the others")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("--batch", type=int, default=0,
                    help="cases a process of merged suites holds at most (0: from the jobs and the cases; "
                         "1: one suite a process)")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

    chosen = []
    alone = set()
    for folder in args.folders:
        exe = os.path.join(build, "tests", "test_" + folder)
        if not os.path.exists(exe):
            continue
        listed = test_labels.labels(exe)
        cases = [c for c in list_cases(exe) if test_labels.stage_runs(args.stage, listed.get(c, ("", set()))[1])]
        if args.threads != "any":
            cases = [c for c in cases if test_labels.starts_no_threads(listed.get(c, ("", set()))[1]) == (args.threads == "none")]
        alone |= {c.split(".", 1)[0] for c in cases if "own_process" in listed.get(c, ("", set()))[1]}
        chosen.append((folder, exe, cases))
    work = []
    for folder, exe, cases in chosen:
        for key, members in groups_of(cases, args.jobs):
            work.append((folder, exe, key, members))
    # Up to about 24 processes of merged suites a job in all.
    size = args.batch or max(8, sum(len(w[3]) for w in work) // (24 * max(1, args.jobs)))
    queue = Queue(work, args.jobs, size, frozenset(alone))

    env = dict(os.environ, ORLAVEX_SOURCE_DIR=source, ORLAVEX_BINARY_DIR=build)
    # The first process to end leaves its transform plans for the others (tests/support/test_support.cpp);
    # a file of an earlier run (perhaps of another library version) goes first.
    wisdom = os.path.join(build, "testrun", "fftw_wisdom" + ("" if args.threads == "any" else "-" + args.threads))
    os.makedirs(os.path.dirname(wisdom), exist_ok=True)
    for stale in (wisdom, wisdom + ".no-simd"):
        if os.path.exists(stale):
            os.remove(stale)
    env["ORLAVEX_FFTW_WISDOM"] = wisdom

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
    results = []
    done = 0
    report = threading.Lock()

    def worker():
        nonlocal done
        while True:
            item = queue.take()
            if item is None:
                return
            (folder, _, key, members), status, seconds, output = run(item)
            with report:
                done += 1
                ok = status == 0
                found = stage_summary.cases(output)
                # A case of the process that printed no result (the process ended first) failed.
                seen = {r[0] for r in found}
                found += [(c, "failed", "no result (the process ended: %s)" % status) for c in members if c not in seen]
                results.extend(found)
                print("%4d %-6s test_%s %s (%d cases) %.1f s" % (done, "ok" if ok else "FAILED", folder, key,
                                                               len(members), seconds), flush=True)
                if not ok:
                    failed.append("test_%s %s: %s" % (folder, key, status))
                    # A process's output is long: each failed case's own part, then the end (where
                    # a crash or a timeout shows).
                    for part in failed_parts(output):
                        print(part, flush=True)
                    for sanitizer_report in sanitizer_reports(output):
                        print(sanitizer_report, flush=True)
                    print(output[-6000:], flush=True)

    broken = []

    def guarded_worker():
        # A fault of this runner is a failed run, never a silent end of its worker.
        try:
            worker()
        except BaseException as e:  # noqa: B902
            with report:
                broken.append("%s: %s" % (type(e).__name__, e))
            raise

    threads = [threading.Thread(target=guarded_worker) for _ in range(max(1, args.jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    cases = sum(len(w[3]) for w in work)
    print("%d cases in %d processes, %.0f s" % (cases, done, time.monotonic() - started))
    part = {"any": "", "none": " (the cases that start no threads)", "some": " (the cases that start threads)"}
    stage_summary.summary("%s sanitizer suite%s" % (args.stage, part[args.threads]), results)
    if broken:
        print("The runner itself failed: " + "; ".join(broken))
        return 1
    # Every queued case was run and said its result: a stage that left some unrun is no pass.
    named = {r[0] for r in results}
    unrun = [c for w in work for c in w[3] if c not in named]
    if unrun:
        print("%d of %d cases were never run, the first: %s" % (len(unrun), cases, unrun[0]))
        return 1
    if failed:
        print("Failed:\n  " + "\n  ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
