#!/usr/bin/env bash
# One journey through the real program: a private X server (Xvfb, on a display it picks itself)
# with a window manager (openbox), velquor-journey --demo on a fresh profile, the journey's steps
# (tests/journeys/qt), then SIGTERM from outside. Passes when every step passed, the program ended
# on the signal with status 0 and its settings saved, and nothing was written to stderr (no Qt
# warning either). RUNS > 1 starts the program that often on the same profile and folder.
# Usage: run-journey.sh VELQUOR_JOURNEY NAME [RUNS]
set -uo pipefail
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/install-deps.sh --tests)"; exit 77; }
done
binary=$1
name=$2
runs=${3:-1}
tmp=$(mktemp -d)
xvfb= wm= app=
cleanup() {
  for p in $app $wm $xvfb; do kill -KILL "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: journey $name: $*"
  for f in "$tmp"/out* "$tmp"/err* "$tmp"/openbox.log "$tmp"/xvfb.log; do [ -s "$f" ] && sed "s|^|  $(basename "$f"): |" "$f"; done
  exit 1
}
# Polls `$@` every 50 ms for at most $1 seconds.
poll() {
  local limit=$1
  shift
  for _ in $(seq $((limit * 20))); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
numbered() { [ -s "$tmp/display" ]; }
managed() { DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
finished() { grep -q -e "waiting for SIGTERM" -e ": FAIL" "$tmp/out$run" || ! kill -0 "$app" 2>/dev/null; }

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
poll 20 numbered || fail "Xvfb did not start"
display=":$(head -n1 "$tmp/display")"
# A loaded machine may take long to bring openbox up; one that ended early is started once more.
# Its cache and settings are this journey's own: journeys run side by side.
startWm() {
  mkdir -p "$tmp/wm/cache" "$tmp/wm/config"
  DISPLAY=$display XDG_CACHE_HOME=$tmp/wm/cache XDG_CONFIG_HOME=$tmp/wm/config \
    openbox >>"$tmp/openbox.log" 2>&1 &
  wm=$!
}
wmGoneOrManaged() { managed || ! kill -0 "$wm" 2>/dev/null; }
startWm
poll 60 wmGoneOrManaged
managed || { kill -0 "$wm" 2>/dev/null || startWm; poll 60 managed; } || fail "openbox did not start"

mkdir -m 700 "$tmp/runtime"
mkdir "$tmp/config" "$tmp/files"
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$tmp/runtime XDG_CONFIG_HOME=$tmp/config
export VQ_JOURNEY=$name VQ_JOURNEY_DIR=$tmp/files
unset WAYLAND_DISPLAY
for run in $(seq "$runs"); do
  started=$(date +%s%N)
  "$binary" --demo --profile "$tmp/profile.ini" >"$tmp/out$run" 2>"$tmp/err$run" </dev/null &
  app=$!
  poll 120 finished || fail "run $run: the journey did not finish in 120 s"
  grep -q ": FAIL" "$tmp/out$run" && { wait "$app"; fail "run $run: a step failed"; }
  kill -0 "$app" 2>/dev/null || { wait "$app"; fail "run $run: the program ended by itself (status $?) before the journey's end"; }
  kill -TERM "$app"
  wait "$app"
  rc=$?
  app=
  [ "$rc" -eq 0 ] || fail "run $run: status $rc after SIGTERM"
  [ -s "$tmp/err$run" ] && fail "run $run: the program wrote to stderr"
  grep -q '^Fenster=' "$tmp/profile.ini" || fail "run $run: the settings were not saved"
  cat "$tmp/out$run"
  echo "journey $name: run $run ended on SIGTERM with status 0 after $((($(date +%s%N) - started) / 1000000)) ms"
done
