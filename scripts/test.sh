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
# Every stage's failed cases, repeated at the end (scripts/stage_summary.py writes them).
export ORLAVEX_FAILED_CASES="$build-failed-cases.txt"
rm -f "$ORLAVEX_FAILED_CASES"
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

# The sanitizer builds and the fuzzers' builds run one after the other in one background chain
# (a process group of its own, so that it can be ended whole), started once the plain build is
# made: at the lowest priority while the plain suite runs its tests. The plain suite mostly waits
# on real time (its two cores were two-thirds idle beside it), so the chain takes what the tests
# leave: the address-checked build, the fuzzers, then the thread-checked build, which is thus
# mostly made before the address-checked suite starts rather than beside it. The tests keep the
# processor they ask for: under the idle scheduling class a test's thread that wakes takes its
# core at once, where a compiler at nice 19 may still hold it for the rest of its time slice.
# start_background_builds STEP...: each step (a sanitizer's name or `fuzzers`) leaves its exit
# status and seconds in $build-STEP.status.
chain_pid=
end_background_builds() {
  [ -z "$chain_pid" ] || kill -- "-$chain_pid" 2>/dev/null || true
}
trap end_background_builds EXIT
start_background_builds() {
  local step
  for step in "$@" address-none; do rm -f "$build-$step.status"; done
  setsid chrt --idle 0 nice -n 19 bash -c '
    here="$1" build="$2" folders="$3"
    shift 3
    for step in "$@"; do
      start=$SECONDS status=0
      if [ "$step" = fuzzers ]; then
        (export ORLAVEX_FUZZ_STEP=build ORLAVEX_BUILD_DIR="$build"
          bash "$here/tests/fmrds/fuzz/build_uecp_fuzzer.sh" && bash "$here/tests/web/fuzz/build_web_fuzzers.sh") >"$build-fuzzers.log" 2>&1 || status=$?
      else
        bash "$here/scripts/sanitizer_build.sh" "$step" $folders >"$build-$step.log" 2>&1 || status=$?
      fi
      echo "$status $((SECONDS - start))" >"$build-$step.status"
      # The address-checked cases that start no threads run as soon as their build is made,
      # beside the rest of the chain: nothing of theirs waits on a clock, so the idle class,
      # which holds them back while a test of the plain suite wants the processor, cannot fail
      # them (the test programs fail a test that starts threads without its label).
      if [ "$step" = address ] && [ "$status" = 0 ]; then
        (start=$SECONDS status=0
         bash "$here/scripts/sanitizer_suite.sh" address none >"$build-address-none.log" 2>&1 || status=$?
         echo "$status $((SECONDS - start))" >"$build-address-none.status") &
      fi
    done
    wait' _ "$here" "$build" "$folders" "$@" </dev/null &
  chain_pid=$!
}
# step_status STEP: waits for the step of the chain, then prints its exit status and seconds.
step_status() {
  while [ ! -f "$build-$1.status" ] && kill -0 "$chain_pid" 2>/dev/null; do sleep 1; done
  cat "$build-$1.status" 2>/dev/null || echo "no-status-(the-chain-ended) 0"
}
# finish_background_build STEP: waits for the build step of the chain; stops the command if it failed.
finish_background_build() {
  local step="$1" status seconds
  read -r status seconds < <(step_status "$step")
  if [ "$status" != 0 ]; then
    tail -n 200 "$build-$step.log"
    echo "== the $step build failed (whole output: $build-$step.log)"
    exit 1
  fi
  grep -E "warning:" "$build-$step.log" | sort -u | head -n 50 || true
  echo "== the $step build took $seconds s in the background"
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
# The first sanitizer build, the fuzzers, then the others.
start_background_builds ${san_list[@]:0:1} fuzzers ${san_list[@]:1}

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
# The fuzzers, built in the background chain, run side by side, one a core: the remote-control
# parser fuzzer (libFuzzer with AddressSanitizer) a bounded number of inputs; the web server's
# request-head, frame and JSON request readers about ten seconds each.
finish_background_build fuzzers
took "waiting for the fuzzers' build"
fuzz_runs=("bash tests/fmrds/fuzz/build_uecp_fuzzer.sh 200000")
for target in request_head frame_reader json_request; do
  fuzz_runs+=("bash tests/web/fuzz/build_web_fuzzers.sh 10 $target")
done
fuzz_failed=0 running=()
for i in "${!fuzz_runs[@]}"; do
  if [ ${#running[@]} -ge "$(nproc)" ]; then
    wait -n -p ended "${running[@]}" || fuzz_failed=1
    left=()
    for pid in "${running[@]}"; do [ "$pid" = "$ended" ] || left+=("$pid"); done
    running=("${left[@]}")
  fi
  (cd "$here" && ORLAVEX_FUZZ_STEP=run ORLAVEX_BUILD_DIR="$build" ${fuzz_runs[$i]} >"$build/fuzz/run-$i.log" 2>&1) &
  running+=($!)
done
for pid in "${running[@]}"; do wait "$pid" || fuzz_failed=1; done
for i in "${!fuzz_runs[@]}"; do
  echo "== ${fuzz_runs[$i]}"
  cat "$build/fuzz/run-$i.log"
done
[ "$fuzz_failed" = 0 ] || failed+=("fuzzing")
took "fuzzing"

for san in "${san_list[@]}"; do
  finish_background_build "$san"
  took "waiting for the $san sanitizer build"
  if [ "$san" = address ]; then
    # The cases that start threads now; those that start none ran beside the plain suite.
    bash "$here/scripts/sanitizer_suite.sh" address some || failed+=("address sanitizer suite")
    read -r status seconds < <(step_status address-none)
    cat "$build-address-none.log"
    echo "== (the cases that start no threads took $seconds s beside the plain suite and this one)"
    [ "$status" = 0 ] || failed+=("address sanitizer suite")
  else
    bash "$here/scripts/sanitizer_suite.sh" "$san" || failed+=("$san sanitizer suite")
  fi
  took "$san sanitizer suite"
done
echo "== total $SECONDS s"
if [ ${#failed[@]} -gt 0 ]; then
  [ ! -s "$ORLAVEX_FAILED_CASES" ] || sed 's/^/== failed case of the /' "$ORLAVEX_FAILED_CASES"
  (IFS=,; echo "== failed stages: ${failed[*]}")
  exit 1
fi
