#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds velquor and starts it on simulated meters:
# velquor --demo (four meters on pseudo-terminals for COM1..COM4, a profile of its own).
# Extra arguments go to velquor, e.g. scripts/run-demo.sh --port 1=/dev/ttyUSB0.
#
# Without a display (a server, a container, CI) it starts a virtual one with Xvfb and says how to
# look at it; VELQUOR_XVFB_SCREENSHOT=FILE saves a picture of that screen after a few seconds.
# Ctrl+C or SIGTERM ends velquor the normal way (settings saved, a recording closed), and only
# then the virtual screen. VELQUOR_DEMO_BINARY=FILE starts that program and builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
velquor=${VELQUOR_DEMO_BINARY:-}
if [ -z "$velquor" ]; then
  scripts/install-deps.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target velquor
  velquor=build/velquor
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$velquor" --demo "$@"
fi

# The X server runs in a session of its own: Ctrl+C signals the terminal's whole process group,
# and a server that died with it took velquor down before it could save anything.
number=$(mktemp)
setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$number"' EXIT
for _ in $(seq 100); do
  [ -s "$number" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$number" ]; then
  echo "run-demo.sh: Xvfb did not start." >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$number")"
echo "No display found: velquor runs on the virtual screen $DISPLAY (Xvfb)."
echo "To watch it: apt-get install x11vnc && x11vnc -display $DISPLAY, then a VNC viewer."
echo "Ctrl+C ends velquor (its settings are saved)."
if [ -n "${VELQUOR_XVFB_SCREENSHOT:-}" ] && command -v import >/dev/null; then
  (sleep 5 && import -display "$DISPLAY" -window root "$VELQUOR_XVFB_SCREENSHOT") &
fi

"$velquor" --demo "$@" &
app=$!
# A signal to this script alone (SIGTERM from a service manager) is passed on; the wait goes on
# until velquor has ended, and its exit status is the script's.
signalled=0
trap 'signalled=1; kill -TERM "$app" 2>/dev/null || true' INT TERM
set +e
status=0
while :; do
  signalled=0
  wait "$app"
  rc=$?
  [ "$rc" -ne 127 ] && status=$rc  # 127: velquor's status was already taken
  [ "$signalled" -eq 1 ] || break
done
exit "$status"
