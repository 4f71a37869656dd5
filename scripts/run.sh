#!/usr/bin/env bash
# Installs what is needed, builds Orlavex and runs it. Without a display it runs with --no-gui.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/deps.sh"
# Only the program: the test programs and benchmarks are built by the test command.
ORLAVEX_BUILD_TARGETS=orlavex bash "$here/scripts/build.sh"
build="${ORLAVEX_BUILD_DIR:-$here/build}"
args=("$@")
if [ -z "${DISPLAY:-}" ]; then args=(--no-gui "${args[@]}"); fi
exec "$build/orlavex" "${args[@]}"
