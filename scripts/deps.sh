#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Orlavex needs.
# Idempotent and quiet when everything is already there. Run as root.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config
  # libraries
  libfftw3-dev libcrypto++-dev libsodium-dev portaudio19-dev libasound2-dev
  libfreetype-dev nlohmann-json3-dev libfmt-dev libx11-dev libxpm-dev libxfixes-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-dev
  python3 python3-numpy python3-scipy python3-matplotlib
  # a WebSocket client and a browser for the web server tests
  python3-websocket chromium
  # a JavaScript engine that runs the generated widget scripts
  nodejs
  # speech of the end-to-end test programme
  espeak-ng
  # pictures of the drawing tests
  libpng-dev
  # the interface's built-in faces, and the tool that builds its icon faces from free icon fonts
  fonts-dejavu-core fonts-dseg fonts-fork-awesome python3-fontforge
  # loudness oracle of the meter tests
  libebur128-dev
  # real peers used by the tests
  jackd2 libjack-jackd2-dev libasound2-plugins sox libsox-fmt-alsa xvfb socat netcat-openbsd iproute2
  xdotool x11-utils x11-xserver-utils imagemagick python3-xlib
  # the other side of the window's clipboard; a window manager for the window's show states
  xclip openbox wmctrl
  # the web interface's client of the end-to-end tests
  curl
  # the desktop file chooser the settings-file dialogs run
  zenity
  # a shifted clock for the codec log files' daily rotation
  faketime
  # outside references for the codec's entropy coder
  flac wavpack
  # outside decoders of the codec's stream protection and its password-derived keys
  python3-cryptography python3-crcmod argon2 openssl
  # an AES67 sender for the audio-over-IP input tests (rtpL24pay, udpsink)
  gstreamer1.0-tools gstreamer1.0-plugins-good
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # jackd2 asks about real-time limits on install; answer no.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections 2>/dev/null || true
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
