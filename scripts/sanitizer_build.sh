#!/usr/bin/env bash
# Configures and builds the test programs of the given folders under one sanitizer:
#   sanitizer_build.sh address|thread FOLDER...
# into $ORLAVEX_BUILD_DIR-<sanitizer> (build-<sanitizer> by default), and writes the folders
# whose test programs it made to that folder's file `folders`. Light optimisation and line tables
# only: the sanitizer builds cost most of the test command's time.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
san="$1"
shift
sbuild="${ORLAVEX_BUILD_DIR:-$here/build}-$san"
cmake -S "$here" -B "$sbuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" \
      -DORLAVEX_SANITIZE="$san" -DORLAVEX_BUILD_BENCH=OFF >/dev/null
known="$(ninja -C "$sbuild" -t targets all 2>/dev/null || true)"
made=()
for f in "$@"; do
  if grep -q "^test_$f:" <<<"$known"; then made+=("$f"); fi
done
echo "${made[*]}" >"$sbuild/folders"
if [ ${#made[@]} -gt 0 ]; then
  cmake --build "$sbuild" -j"$(nproc)" --target "${made[@]/#/test_}"
fi
