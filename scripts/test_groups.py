#!/usr/bin/env python3
"""Runs the test executables of a build a few test suites per process, several processes at once.

Usage: test_groups.py BUILD_DIR [--jobs N] [--timeout S] [--exclude REGEX] [--skip-label L]
                      [--batch N] [--alone REGEX] [--record-threads FILE | --threaded-only FILE]
                      FOLDER...

The sanitizer runs use this instead of one process per test case: an instrumented executable
takes most of a second to start, which over some 1,300 cases cost more than the tests. A suite's
cases run in one process in their order, and neighbouring suites of one program share a process
(but the suites matching --alone) up to a number of cases (--batch; by default about 24
processes a job in all, fewer cases a process as the work runs out; 1 runs one suite a process,
the larger first); the instances of a
value-parameterised test are spread over as many processes as there are jobs. Cases whose full
name (Suite.Case) matches the exclusion pattern are left out, and so are the cases CTest carries
with the label given by --skip-label (the `long` runs, which the test command leaves out).
--record-threads has every test write to FILE whether threads ran during it
(tests/support/thread_watch.cpp); --threaded-only then runs only the cases that FILE says ran
threads, and those it does not name. The processes share one file of transform plans
(ORLAVEX_FFTW_WISDOM, tests/support/test_support.cpp). Every failing process is printed with the output of its
failed cases and the end of its output, and the exit
status is 1 if any failed.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import threading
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
    # A parameterised case's CTest name carries its value after "  # GetParam() = ".
    return {t["name"].split("  # ", 1)[0] for t in json.loads(listing).get("tests", [])}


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
    several neighbouring suites of one program to a process (but those matching --alone):
    each process of an instrumented program costs a few tenths of a second of its own (the start,
    the first transform plans and tables, the leak check at exit), which over a thousand small
    suites came to a tenth of the run. A process takes at most `size` cases, and fewer as the work
    runs out (an eighth of what is left per job), so that the last ones leave no core idle for
    long. A suite is never split."""

    def __init__(self, work, jobs, size, alone=None):
        self.lock = threading.Lock()
        self.jobs = max(1, jobs)
        self.size = size
        self.single = [w for w in work if "/" in w[2] or (alone and alone.search(w[2] + "."))]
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
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("--exclude", default="")
    ap.add_argument("--skip-label", default="")
    ap.add_argument("--record-threads", default="")
    ap.add_argument("--threaded-only", default="")
    ap.add_argument("--batch", type=int, default=0,
                    help="cases a process of merged suites holds at most (0: from the jobs and the cases; "
                         "1: one suite a process)")
    ap.add_argument("--alone", default="", help="suites (pattern on 'Suite.') that each keep a process of their own")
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
    chosen = []
    left_out = 0
    for folder in args.folders:
        exe = os.path.join(build, "tests", "test_" + folder)
        if not os.path.exists(exe):
            continue
        listed = [c for c in list_cases(exe) if not (exclude and exclude.search(c))]
        cases = [c for c in listed if c not in skipped]
        left_out += len(listed) - len(cases)
        chosen.append((folder, exe, cases))
    work = []
    for folder, exe, cases in chosen:
        for key, members in groups_of(cases, args.jobs):
            work.append((folder, exe, key, members))
    # Up to about 24 processes of merged suites a job in all.
    size = args.batch or max(8, sum(len(w[3]) for w in work) // (24 * max(1, args.jobs)))
    queue = Queue(work, args.jobs, size, re.compile(args.alone) if args.alone else None)

    env = dict(os.environ, ORLAVEX_SOURCE_DIR=source, ORLAVEX_BINARY_DIR=build)
    # The first process to end leaves its transform plans for the others (tests/support/test_support.cpp);
    # a file of an earlier run (perhaps of another library version) goes first.
    wisdom = os.path.join(build, "testrun", "fftw_wisdom")
    os.makedirs(os.path.dirname(wisdom), exist_ok=True)
    for stale in (wisdom, wisdom + ".no-simd"):
        if os.path.exists(stale):
            os.remove(stale)
    env["ORLAVEX_FFTW_WISDOM"] = wisdom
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
    left = " (%d left out by label or thread record)" % left_out if left_out else ""
    print("%d cases in %d processes, %.0f s%s" % (cases, done, time.monotonic() - started, left))
    if broken:
        print("The runner itself failed: " + "; ".join(broken))
        return 1
    if failed:
        print("Failed:\n  " + "\n  ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
