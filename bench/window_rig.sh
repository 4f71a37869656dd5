# The rig of the window runs (sourced by display_cpu.sh and rf_window_cpu.sh): a private JACK
# server with the dummy driver, a sine client playing, and a private Xvfb as DISPLAY.
#   window_rig TAG JACKD_DRIVER_ARGS...
# sets $here, $build, $work (a temporary folder removed at the exit), $name (the program's JACK
# name, from TAG), $pids (processes ended at the exit, to which a caller may add) and id() (an
# identifier from the program's own table).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORLAVEX_BUILD_DIR:-$here/build}"
id() { sed -n "s/^PARAM_ID($1, \([0-9]*\))$/\1/p" "$here/params/param_ids.def"; }
window_rig() {
  local tag="$1"
  shift
  work="$(mktemp -d "/tmp/orlavex-$tag-XXXXXX")"
  name="orlavex_jack_$tag"
  pids=()
  trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"' EXIT
  export JACK_DEFAULT_SERVER="$tag$$" JACK_NO_START_SERVER=1
  jackd -n "$JACK_DEFAULT_SERVER" -d dummy "$@" >"$work/jackd.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
  jack_simple_client >/dev/null 2>&1 &
  pids+=($!)
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 2; }
  export DISPLAY=":$(head -1 "$work/display")"
}
