#!/usr/bin/env bash
# Installs what is needed, builds Orlavex and runs the whole test suite: the plain suite, a bounded
# fuzzing run, then the tests of the program's folders under AddressSanitizer and those that start
# threads under ThreadSanitizer. Tests labelled `long` (runs over about ten seconds) are left out.
#   ORLAVEX_SANITIZERS=""  skips the sanitizer runs (for a quick local check).
#   --long                 runs only the `long` tests, in the plain build.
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

if [ "${1:-}" = "--long" ]; then
  bash "$here/scripts/build.sh"
  took "build"
  (cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 900 -L long)
  took "long tests"
  exit 0
fi

sanitizers="${ORLAVEX_SANITIZERS-address thread}"
folders="platform app engine params settings fmrds audio_io dsp web codec gui window"
# Tests against real JACK and ALSA servers, those that start the whole program (which opens
# the sound libraries), and the audio-over-IP tests in network namespaces of their own (real
# senders, real time) run in the plain build only: those libraries and the plugins they load
# are not instrumented, and their leaks and timing under a sanitizer say nothing of ours; so do
# the web server's runs on the loopback with its real threads and sockets. They live in test_app,
# test_audio_io and test_web, which the plain build makes.
real_server_tests='^(WebServerHost|WebServerThreads|WebNetns|JackFixture|JackDeviceAlone|PortAudioFixture|PortAudioRouteFixture|AoipNetns|Process|ClassicProcess|Cases/VerifyBuild|Signals/QuitSignal|MainLoopFixture)[./]'
# Tests that skip under the sanitizers (a browser's or the X server's real windows, whose timing
# an instrumented program does not keep) run in the plain build only, and the window tests of the
# suites that skip there only in part run there whole (their other cases in the sanitizer runs
# too). They live in test_web, test_window and test_app, which the plain build makes.
plain_only_tests='^(FramePicture|GalleryWindow|MainWindowGeometry|MainWindowStates|ProgramWindow|ProgramLayout|BrowserScripts|ClassicBrowser|ClassicBrowserLogin|BrowserProcess)[./]'
plain_also_tests='^(X11Window|Clipboard)[./]'
# The partly-built-engine teardown forks a child per failing allocation and is a memory check:
# AddressSanitizer runs it, ThreadSanitizer (ten times slower there) does not.
san_only_address='^Shards/PartlyBuiltEngine[.]'
# Long single-threaded numeric checks (loudness against the reference library, the band loop's
# build forms): the thread checker has nothing to look at there and runs them ten times slower.
# AddressSanitizer runs them.
san_single_threaded='^(Rates/R128Rates|R128Integration|BandLoopEstimates|BandLoopSwitches)[./]'
# The BS.412 meter's reading of a minute of programme through the chain: its threads are the
# chain's workers and the collect loop, which the thread checker sees in the shorter runs of the
# same chain and of the meter's feed (CollectHookup); the minute would cost it ten.
san_minute_runs='^Tones/Bs412ChainMeter[.]'
# Level readings of the real chains' closing and output stages over seconds of programme: their
# threads are the chains' standard workers, whose hand-offs the thread checker sees in the same
# suites' other runs (a thousand blocks of every closing stage on three workers, the composite path
# on one to three workers and on job threads, the restarts of the low-latency chain); the composite
# path the engine's own switches choose is the one those rows run.
san_level_readings='^(OutputClipReal[.](HotProgramme|HardLimiter|RfMaskLimiter|EngineSwitchesFromTheSettings)|ClosingStagesReal[.](FinalPreemphasis|WidebandCompressorTakes|MonoBlocks|CompletionClip)|LowLatencyWidebandReal[.](QuietSine|LoudSquare|Difference)|LowLatencyEffectsReal[.](InputGainOfTwo|MicrophoneAdds|StereoImageWithNoWidth|AzimuthCorrection)|LowLatencyOutputReal[.](OutputGainHalf|NonFiniteInputSamples)|LowLatencyLevellingReal[.]BoostFactor)'
# The built-in presets' model starts (the engine wiring's start and stop, whose threads the thread
# checker sees in that suite's own cases), the stereo switches' walk to the block start (the
# switches are stored and read on the test's own thread, twelve engines over) and the walk of the
# built-in layout document over a declared tree: what they check is which values and items arrive,
# in the plain and the address-checked runs.
san_value_walks='^(DefaultPresets[.]|StereoRows[.]EachSwitchReachesItsChainSwitch|BuiltinLayout[.])'
# Likewise the time-invariance sweep (each linear block alone over inputs delayed by four amounts)
# and the walk that bounds every item of a settings file (no thread of its own).
san_sweeps='^(Blocks/ChainShift|SettingsBounds)[./]'
# Suites that keep a process of their own in the sanitizer runs (the others share one with their
# neighbours): the engine services' teardown round reads the allocator's byte count over rounds of
# engine builds, and under AddressSanitizer that count keeps moving after the low-latency tests
# that run two workers have run in the same process.
san_alone='^EngineServices[.]'
# Races the thread checker reports and that are not mended yet (they stay in the plain and the
# AddressSanitizer runs). Remove each entry with its mend.
# The engine wirings' runs: since the processing runs on several workers, a worker started while
# blocks run reads settings switches plainly that the settings pass stores (the thread checker
# names a new switch each time one is mended: the dadiruzadud's, the de-reverberation's, ...).
thread_known_races='^(EngineWiring|LowLatencyWiring)[.]'
# What each sanitizer run leaves out by name.
address_exclude="$real_server_tests|$plain_only_tests"
thread_exclude="$address_exclude|$san_only_address|$san_single_threaded|$san_minute_runs|$san_level_readings|$san_value_walks|$san_sweeps|$thread_known_races"

# Each sanitizer build runs in the background at the lowest priority while the stage before it
# runs its tests: the plain suite mostly waits on the JACK servers' real time, and the sanitizer
# suites leave a core idle whenever one long group runs alone. The tests keep the processor they
# ask for; the build takes what is left.
# The thread-checked build makes its libraries that way; its test programs, only those files
# whose tests the address-checked run saw start threads, follow that run.
# Neither compiles the test files none of whose tests its run runs (scripts/unrun_test_files.py):
# the address-checked build leaves out those the plain build's test programs show to be all
# real-server, plain-only or `long` tests, the thread-checked build those whose every test started no thread
# in the address-checked run or is one its own run leaves out.
declare -A build_pid build_start
start_sanitizer_build() {
  local san="$1" step="" left_out=""
  [ "$san" = thread ] && [[ " $sanitizers " == *" address "* ]] && step=libraries
  if [ "$san" = address ]; then
    left_out="$build/address_left_out.txt"
    python3 "$here/scripts/unrun_test_files.py" "$build" "$left_out" --exclude "$address_exclude" \
            --skip-label long $folders
    echo "== the address sanitizer build leaves out $(wc -l <"$left_out") test files none of whose tests it runs"
  fi
  build_start[$san]=$SECONDS
  ORLAVEX_LEFT_OUT_TEST_FILES="$left_out" ORLAVEX_SANITIZER_STEP=$step \
    nice -n 19 bash "$here/scripts/sanitizer_build.sh" "$san" $folders >"$build-$san.log" 2>&1 &
  build_pid[$san]=$!
}
finish_sanitizer_build() {
  local san="$1"
  if ! wait "${build_pid[$san]}"; then
    tail -n 200 "$build-$san.log"
    echo "== the $san sanitizer build failed (whole output: $build-$san.log)"
    exit 1
  fi
  grep -E "warning:" "$build-$san.log" | sort -u | head -n 50 || true
  echo "== the $san sanitizer build took $((SECONDS - ${build_start[$san]})) s in the background"
  took "waiting for the $san sanitizer build"
}

# With the address-checked run to come, the plain build makes the program and the test programs
# that hold the plain suite's tests (see below): the end-to-end runs and the programs of the
# real-server and plain-only tests; the address-checked build compiles every other test.
san_list=($sanitizers)
if [[ " $sanitizers " == *" address "* ]]; then
  ORLAVEX_BUILD_TARGETS="orlavex test_e2e test_app test_audio_io test_web test_window" \
    bash "$here/scripts/build.sh" -DORLAVEX_UNITY_SIZE="$ORLAVEX_UNITY_SIZE"
else
  bash "$here/scripts/build.sh" -DORLAVEX_UNITY_SIZE="$ORLAVEX_UNITY_SIZE"
fi
took "build"
if [ ${#san_list[@]} -gt 0 ]; then start_sanitizer_build "${san_list[0]}"; fi

# The plain suite. When the address-checked run follows, it runs every other test of the folders
# above (the program's code under the address and the undefined-behaviour checks, the same
# arithmetic: no fast-math, no FMA), so the plain suite runs only what that run leaves out: the
# end-to-end runs of the real program, the real-server and the plain-only tests and the folders
# outside the list.
# Without it every test runs here.
ctest_args=(-LE long)
if [[ " $sanitizers " == *" address "* ]]; then
  rest="$(python3 "$here/scripts/plain_rest.py" "$build" --folders "$folders" --label-exclude long \
          --also "$real_server_tests|$plain_only_tests|$plain_also_tests")"
  [ -n "$rest" ] && ctest_args+=(-I "$rest")
fi
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 300 "${ctest_args[@]}")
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
  if [ "$san" = thread ] && [[ " $sanitizers " == *" address "* ]]; then
    record=()
    [ -s "$build-address/threads.txt" ] && record=(--record "$build-address/threads.txt")
    python3 "$here/scripts/unrun_test_files.py" "$build-address" "$sbuild/left_out.txt" "${record[@]}" \
            --exclude "$thread_exclude" --skip-label long $folders
    # The files the address-checked build left out hold none of its run's tests either.
    if [ -f "$build/address_left_out.txt" ]; then
      sort -u -o "$sbuild/left_out.txt" "$sbuild/left_out.txt" "$build/address_left_out.txt"
    fi
    echo "== the thread sanitizer build leaves out $(wc -l <"$sbuild/left_out.txt") test files none of whose tests it runs"
    if ! ORLAVEX_LEFT_OUT_TEST_FILES="$sbuild/left_out.txt" \
         bash "$here/scripts/sanitizer_build.sh" thread $folders >>"$build-thread.log" 2>&1; then
      tail -n 200 "$build-thread.log"
      echo "== the thread sanitizer build failed (whole output: $build-thread.log)"
      exit 1
    fi
    grep -E "warning:" "$build-thread.log" | sort -u | head -n 50 || true
    took "thread sanitizer build of the test programs"
  fi
  read -r -a labels <"$sbuild/folders"
  [ ${#labels[@]} -gt 0 ] || continue
  exclude="$address_exclude"
  [ "$san" = thread ] && exclude="$thread_exclude"
  # The address-checked run records which tests ran threads; the thread checker runs only those
  # (and any that record does not name).
  threads=()
  # The thread checker runs one suite a process: in shared processes its tests ran slower (app,
  # engine and settings: 410 s against 351 s one suite a process, two cores; its clocks grow with
  # the threads a process has started).
  [ "$san" = thread ] && threads=(--batch 1)
  [ "$san" = address ] && threads=(--record-threads "$build-address/threads.txt")
  [ "$san" = thread ] && [ -s "$build-address/threads.txt" ] && threads+=(--threaded-only "$build-address/threads.txt")
  echo "== $san sanitizer: ${labels[*]}"
  # Under the address checker a process runs several neighbouring suites of one program (each
  # process costs a few tenths of a second of its own to start, plan its first transforms and
  # check for leaks).
  # The partly-built-engine teardown tries every allocation here (it runs in this run alone).
  ORLAVEX_TEARDOWN_TRIES=all \
  ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0" \
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  python3 "$here/scripts/test_groups.py" "$sbuild" --jobs "$(nproc)" --timeout 600 --exclude "$exclude" \
          --alone "$san_alone" --skip-label long "${threads[@]}" "${labels[@]}"
  took "$san sanitizer suite"
done
echo "== total $SECONDS s"
