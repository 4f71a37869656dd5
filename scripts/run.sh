#!/usr/bin/env bash
# Installs what is needed, builds Orlavex and runs it. Without a display it runs with --no-gui.
# The build says only how far it is (one line), the compiler's warnings and errors.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/deps.sh"
tty=0
[ -t 2 ] && tty=1
# Only the program: the test programs and benchmarks are built by the test command.
ORLAVEX_BUILD_TARGETS=orlavex bash "$here/scripts/build.sh" 2>&1 | awk -v tty="$tty" '
  /^\[[0-9]+\/[0-9]+\] / {
    split(substr($1, 2, length($1) - 2), step, "/")
    if (tty) { printf "\rBuilding Orlavex: step %d of %d", step[1], step[2] > "/dev/stderr"; open_line = 1 }
    else if (!said) { printf "Building Orlavex (%d steps)\n", step[2] > "/dev/stderr"; said = 1 }
    next
  }
  /^ninja: no work to do/ { next }
  {
    if (open_line) { printf "\n" > "/dev/stderr"; open_line = 0 }
    print > "/dev/stderr"
  }
  END { if (open_line) printf "\n" > "/dev/stderr" }'
build="${ORLAVEX_BUILD_DIR:-$here/build}"
args=("$@")
if [ -z "${DISPLAY:-}" ]; then args=(--no-gui "${args[@]}"); fi
exec "$build/orlavex" "${args[@]}"
