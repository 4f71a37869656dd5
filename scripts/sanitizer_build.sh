#!/usr/bin/env bash
# Configures and builds the test programs of the given folders under one sanitizer:
#   sanitizer_build.sh address|thread FOLDER...
# into $ORLAVEX_BUILD_DIR-<sanitizer> (build-<sanitizer> by default), and writes the folders
# whose test programs it made to that folder's file `folders`. Light optimisation and line tables
# only: the sanitizer builds cost most of the test command's time. Each holds only the test files
# with a test its run runs, by the labels the files declare (ORLAVEX_TEST_FILES, cmake/Orlavex.cmake).
#   ORLAVEX_UNITY_SIZE=N              library files compiled together (8 by default; 1: each alone)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
san="$1"
shift
plain="${ORLAVEX_BUILD_DIR:-$here/build}"
sbuild="$plain-$san"
# The processing kernels and the built-in layout document come from the plain build
# (dsp/CMakeLists.txt and gui/CMakeLists.txt say why), made there first when they are not yet.
kernels=()
if [ -f "$plain/dsp_kernel_objects.txt" ]; then
  cmake --build "$plain" -j"$(bash "$here/scripts/build_jobs.sh" 600)" --target orlavex_dsp_kernels orlavex_builtin_layout
  kernels=(-DORLAVEX_KERNELS_FROM="$plain")
fi
cmake -S "$here" -B "$sbuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" \
      -DORLAVEX_SANITIZE="$san" -DORLAVEX_BUILD_BENCH=OFF -DORLAVEX_UNITY_SIZE="${ORLAVEX_UNITY_SIZE:-8}" "${kernels[@]}" \
      -DORLAVEX_TEST_FILES="$san" >/dev/null
known="$(ninja -C "$sbuild" -t targets all 2>/dev/null || true)"
made=()
for f in "$@"; do
  if grep -q "^test_$f:" <<<"$known"; then made+=("$f"); fi
done
echo "${made[*]}" >"$sbuild/folders"
if [ ${#made[@]} -gt 0 ]; then
  cmake --build "$sbuild" -j"$(bash "$here/scripts/build_jobs.sh" 1000)" --target "${made[@]/#/test_}"
fi
