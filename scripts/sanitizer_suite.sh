#!/usr/bin/env bash
# Runs the tests of a sanitizer build's folders (scripts/test_groups.py, a few suites a process):
#   sanitizer_suite.sh address|thread [any|none|some]
# from $ORLAVEX_BUILD_DIR-<sanitizer> (build-<sanitizer> by default), the folders its file
# `folders` names. The second argument chooses the cases: all (the default), only those whose
# labels say they start no threads, or only the others (test_groups.py --threads).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
san="$1"
part="${2:-any}"
sbuild="${ORLAVEX_BUILD_DIR:-$here/build}-$san"
read -r -a made <"$sbuild/folders"
[ ${#made[@]} -gt 0 ] || exit 0
echo "== $san sanitizer: ${made[*]}"
# Under the address checker a process runs several neighbouring suites of one program (each
# process costs a few tenths of a second of its own to start, plan its first transforms and
# check for leaks); the thread checker runs one suite a process: in shared processes its tests
# ran slower (app, engine and settings: 410 s against 351 s one suite a process, two cores; its
# clocks grow with the threads a process has started).
batch=()
[ "$san" = thread ] && batch=(--batch 1)
# The address-checked cases that start threads mostly wait (on their threads and the processes
# they start): two at once held 40 to 50 % of two cores in their stage (the idle thread-checked
# build beside them took the rest), so two a core run.
jobs=$(nproc)
[ "$san" = address ] && [ "$part" = some ] && jobs=$((2 * jobs))
# The partly-built-engine teardown tries every allocation here (it runs in this run alone).
ORLAVEX_TEARDOWN_TRIES=all \
ASAN_OPTIONS=detect_leaks=1 \
LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0" \
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
exec python3 "$here/scripts/test_groups.py" "$sbuild" --stage "$san" --threads "$part" --jobs "$jobs" \
     --timeout 600 "${batch[@]}" "${made[@]}"
