#!/usr/bin/env bash
# scripts/run-demo.sh on a machine without a display, ended as its own text says: Ctrl+C (SIGINT to
# its whole process group) and SIGTERM to the script alone. Each time velquor must end first, the
# normal way: exit status 0, the settings saved, no broken X11 connection, and the virtual screen
# gone afterwards. Usage: run-demo-interrupt.sh RUN_DEMO_SCRIPT VELQUOR
set -uo pipefail
for tool in Xvfb xdotool setsid; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/install-deps.sh --tests)"; exit 77; }
done
script=$1
velquor=$2
tmp=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL -- "-$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL ($how): $*"
  for f in out err; do [ -s "$tmp/$how/$f" ] && sed "s/^/  $f: /" "$tmp/$how/$f"; done
  exit 1
}
# Polls `$@` every 50 ms for at most $limit tenths of a second.
poll() {
  local limit=$1
  shift
  for _ in $(seq $((limit * 2))); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
displayLine() { grep -o 'virtual screen :[0-9]*' "$tmp/$how/out" >/dev/null 2>&1; }
frameShown() { DISPLAY=$display xdotool search --onlyvisible --name '^Velquor$' >/dev/null 2>&1; }
# The script's own X server, by process: its display number may be taken by another test's
# server as soon as it is free, so the socket tells nothing.
xvfbOfScript() { pgrep -x Xvfb -P "$pid" | head -n1; }
screenGone() { ! kill -0 "$xvfb" 2>/dev/null; }

# A profile past its first start: no language dialog, and no "Fenster" until velquor saves.
daten='1E2345   250   1.0 10    5000  256  768  176  528  409  300    1    1    0    0    0    0'
for how in ctrl-c sigterm; do
  mkdir -p "$tmp/$how/config/Orbanel"
  profile=$tmp/$how/config/Orbanel/velquor-demo.ini
  printf '[Orbanel]\nDaten=%s\n' "$daten" >"$profile"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$tmp/$how/config" \
    VELQUOR_DEMO_BINARY="$velquor" setsid "$script" >"$tmp/$how/out" 2>"$tmp/$how/err" </dev/null &
  pid=$!
  poll 100 displayLine || fail "the script named no virtual screen"
  display=$(grep -o 'virtual screen :[0-9]*' "$tmp/$how/out" | head -n1 | sed 's/.*screen //')
  poll 200 frameShown || fail "velquor's main window did not appear on $display"
  xvfb=$(xvfbOfScript)
  [ -n "$xvfb" ] || fail "the script's Xvfb was not found among its children"
  if [ "$how" = ctrl-c ]; then kill -INT -- "-$pid"; else kill -TERM "$pid"; fi
  wait "$pid"
  rc=$?
  pid=
  [ "$rc" -eq 0 ] || fail "exit status $rc"
  grep -q "X11 connection broke" "$tmp/$how/out" "$tmp/$how/err" && fail "the X11 connection broke"
  grep -q '^Fenster=' "$profile" || fail "the settings were not saved"
  poll 50 screenGone || fail "the virtual screen $display was left running"
  echo "ok ($how): velquor ended first with status 0 and saved its settings"
done
