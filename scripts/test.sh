#!/usr/bin/env bash
# Installs what is needed, builds Orlavex and runs every test once, the `long` ones (runs over
# about ten seconds of real time) included, but those labelled `known_fault` (a fault of the program
# not mended yet, which they show failing; `--long` runs them): the plain suite, a bounded fuzzing run, then the tests
# of the program's folders under AddressSanitizer and those that start threads under
# ThreadSanitizer. Which stage runs a test follows the labels it declares beside it
# (tests/support/test_labels.h, scripts/test_labels.py), never its name. docs/testing.md tells the
# stages and their times.
#   ORLAVEX_SANITIZERS=""  leaves the sanitizer runs out: every test runs in the plain build.
#   --long                 runs the `long` tests alone, `known_fault` ones included, in the plain build.
#   ORLAVEX_UNITY_SIZE=N   library files compiled together in every build (8 by default; 1 compiles
#                          each on its own, as a developer's build/ does unless this command made it).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# Each stage reports its wall time, so the command's budget can be watched stage by stage.
mark=$SECONDS
took() { echo "== took $((SECONDS - mark)) s: $1"; mark=$SECONDS; }
bash "$here/scripts/deps.sh"
build="${ORLAVEX_BUILD_DIR:-$here/build}"
export ORLAVEX_UNITY_SIZE="${ORLAVEX_UNITY_SIZE:-8}"
# Compiler warnings fail the plain build here (ORLAVEX_WERROR=0 lets them pass).
export ORLAVEX_WERROR="${ORLAVEX_WERROR:-1}"
sanitizers="${ORLAVEX_SANITIZERS-address thread}"
folders="platform app engine params settings fmrds audio_io dsp web codec gui window"
# The plain suite's tests mostly wait on real time (the program against its JACK server, the
# browser and the X server) and side by side, one a core: more at once took the processor from
# the real-time runs of a two-core machine (gaps in the audio-over-IP play-out, late JACK
# clients, quits over their time), while the background build takes what they leave.
plain_jobs=$(nproc)
[ "$plain_jobs" -ge 2 ] || plain_jobs=2

# plain_suite TITLE CTEST_ARGS...: a CTest run and its closing lines.
plain_suite() {
  local title="$1" junit="$build/Testing/plain-suite.xml" status=0 unbuilt
  shift
  # A test program CTest knows and the build did not make stands as one placeholder test
  # (NAME_NOT_BUILT) in place of all its tests: the stage stops rather than leave them unrun.
  # Listed without the label filter, which the placeholder (carrying only its folder's label)
  # may not pass while the tests it stands for would.
  unbuilt="$(cd "$build" && ctest -N | grep -o '[^ /]*_NOT_BUILT' | sort -u | tr '\n' ' ' || true)"
  if [ -n "$unbuilt" ]; then
    echo "== $title: test programs not built, their tests would not run: $unbuilt"
    return 1
  fi
  (cd "$build" && ctest --output-on-failure -j"$plain_jobs" --timeout 600 --output-junit "$junit" "$@") || status=$?
  python3 "$here/scripts/stage_summary.py" "$title" "$junit"
  return $status
}

if [ "${1:-}" = "--long" ]; then
  ORLAVEX_BUILD_TARGETS="orlavex orlavex_tests" bash "$here/scripts/build.sh" -DORLAVEX_TEST_FILES=all
  took "build"
  plain_suite "long tests" -L '^long$'
  took "long tests"
  exit 0
fi

declare -A build_pid build_start
# A build still running in the background when the command ends (a failed stage) ends with it.
end_background_builds() {
  local pid
  for pid in "${build_pid[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
trap end_background_builds EXIT
start_sanitizer_build() {
  local san="$1"
  build_start[$san]=$SECONDS
  # At the lowest priority while the stage before it runs its tests: the plain suite mostly waits
  # on real time, and the sanitizer suites leave a core idle whenever one long group runs alone.
  # The tests keep the processor they ask for; the build takes what is left: under the idle
  # scheduling class a test's thread that wakes takes its core at once, where a compiler at nice
  # 19 may still hold it for the rest of its time slice. A process group of its own, so that it
  # can be ended whole.
  setsid chrt --idle 0 nice -n 19 bash "$here/scripts/sanitizer_build.sh" "$san" $folders >"$build-$san.log" 2>&1 &
  build_pid[$san]=$!
}
finish_sanitizer_build() {
  local san="$1"
  local status=0
  wait "${build_pid[$san]}" || status=$?
  unset "build_pid[$san]"
  if [ "$status" -ne 0 ]; then
    tail -n 200 "$build-$san.log"
    echo "== the $san sanitizer build failed (whole output: $build-$san.log)"
    exit 1
  fi
  grep -E "warning:" "$build-$san.log" | sort -u | head -n 50 || true
  echo "== the $san sanitizer build took $((SECONDS - ${build_start[$san]})) s in the background"
  took "waiting for the $san sanitizer build"
}

# With the address-checked run to come, the plain build holds only the test files with a test of
# the plain suite (the end-to-end runs, the JACK, browser, X server and network-namespace tests,
# the long and the real-time ones); the address-checked build compiles the others.
san_list=($sanitizers)
files=all
[[ " $sanitizers " == *" address "* ]] && files=plain
ORLAVEX_BUILD_TARGETS="orlavex orlavex_tests" bash "$here/scripts/build.sh" \
  -DORLAVEX_UNITY_SIZE="$ORLAVEX_UNITY_SIZE" -DORLAVEX_TEST_FILES="$files"
took "build"
if [ ${#san_list[@]} -gt 0 ]; then start_sanitizer_build "${san_list[0]}"; fi

# The plain suite. When the address-checked run follows, it runs every test of the folders that
# carries no label of the plain build alone (the program's code under the address and the
# undefined-behaviour checks, the same arithmetic: no fast-math, no FMA), so the plain suite runs
# only the tests of the plain build's labels and the checks of the sources. Without it every test
# runs here.
# A stage whose tests fail does not stop the command: the later stages still run, and it ends
# failed after them, naming the stages that failed.
failed=()
if [ "$files" = plain ]; then
  plain_suite "plain suite" -L "$(python3 "$here/scripts/test_labels.py" ctest-regex)" -LE '^known_fault$' || failed+=("plain suite")
else
  plain_suite "plain suite" -LE '^known_fault$' || failed+=("plain suite")
fi
took "plain suite"
# The remote-control parser fuzzer (libFuzzer with AddressSanitizer), a bounded run.
bash "$here/tests/fmrds/fuzz/build_uecp_fuzzer.sh" 200000
# The web server's request-head and frame-reader fuzzers, about ten seconds each.
bash "$here/tests/web/fuzz/build_web_fuzzers.sh" 10
took "fuzzing"

for i in "${!san_list[@]}"; do
  san="${san_list[$i]}"
  finish_sanitizer_build "$san"
  if [ $((i + 1)) -lt ${#san_list[@]} ]; then start_sanitizer_build "${san_list[$((i + 1))]}"; fi
  sbuild="$build-$san"
  read -r -a made <"$sbuild/folders"
  [ ${#made[@]} -gt 0 ] || continue
  echo "== $san sanitizer: ${made[*]}"
  # Under the address checker a process runs several neighbouring suites of one program (each
  # process costs a few tenths of a second of its own to start, plan its first transforms and
  # check for leaks); the thread checker runs one suite a process: in shared processes its tests
  # ran slower (app, engine and settings: 410 s against 351 s one suite a process, two cores; its
  # clocks grow with the threads a process has started).
  batch=()
  [ "$san" = thread ] && batch=(--batch 1)
  # The partly-built-engine teardown tries every allocation here (it runs in this run alone).
  ORLAVEX_TEARDOWN_TRIES=all \
  ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0" \
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  python3 "$here/scripts/test_groups.py" "$sbuild" --stage "$san" --jobs "$(nproc)" --timeout 600 \
          "${batch[@]}" "${made[@]}" || failed+=("$san sanitizer suite")
  took "$san sanitizer suite"
done
echo "== total $SECONDS s"
if [ ${#failed[@]} -gt 0 ]; then
  (IFS=,; echo "== failed stages: ${failed[*]}")
  exit 1
fi
