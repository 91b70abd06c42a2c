#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds velquor and starts it on simulated meters:
# velquor --demo (four meters on pseudo-terminals for COM1..COM4, a profile of its own).
# Extra arguments go to velquor, e.g. scripts/run-demo.sh --port 1=/dev/ttyUSB0.
#
# Without a display (a server, a container, CI) it starts a virtual one with Xvfb and says how to
# look at it; VELQUOR_XVFB_SCREENSHOT=FILE saves a picture of that screen after a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target velquor

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  display=99
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true' EXIT
  export DISPLAY=":$display"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  echo "No display found: velquor runs on the virtual screen $DISPLAY (Xvfb)."
  echo "To watch it: apt-get install x11vnc && x11vnc -display $DISPLAY, then a VNC viewer."
  echo "Ctrl+C ends velquor (its settings are saved)."
  if [ -n "${VELQUOR_XVFB_SCREENSHOT:-}" ] && command -v import >/dev/null; then
    (sleep 5 && import -display "$DISPLAY" -window root "$VELQUOR_XVFB_SCREENSHOT") &
  fi
fi
build/velquor --demo "$@"
