#!/usr/bin/env bash
# Soak test (not part of CI's default run): four simulated meters made fast, velquor-soak polling
# them as fast as they answer into a ring of 1,000,000 and a recording, the resident memory
# sampled along the way; then the checks, and the hammer rows of the fault matrix in a long run.
#
#   scripts/soak.sh SAMPLES            e.g. scripts/soak.sh 1000000
#   scripts/soak.sh --seconds N
#   options (before the count): --capacity C (ring slots, default 1000000),
#                               --hammer N (iterations per hammer row, default 2000; 0: none)
#
# Checks: the recording holds exactly one M line per sample evaluated, each with all four ports,
# in time order (read with the playback's recording reader); the resident memory grows by at most
# 1024 KiB from the moment the ring is full to the end (when the ring never fills: from the
# first quarter of the samples on). Results in $VQ_SOAK_OUT (default build-soak/soak-result):
# rss.csv, summary.txt. Exit status 0 when every check holds.
set -euo pipefail
cd "$(dirname "$0")/.."

capacity=1000000
hammer=2000
samples=""
seconds=""
while [ $# -gt 0 ]; do
  case "$1" in
    --capacity) capacity="$2"; shift 2 ;;
    --hammer) hammer="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    [0-9]*) samples="$1"; shift ;;
    *) echo "usage: scripts/soak.sh [--capacity C] [--hammer N] SAMPLES | --seconds N" >&2; exit 2 ;;
  esac
done
if [ -z "$samples" ] && [ -z "$seconds" ]; then
  echo "usage: scripts/soak.sh [--capacity C] [--hammer N] SAMPLES | --seconds N" >&2
  exit 2
fi
readonly rss_bound_kib=1024

build="${VQ_SOAK_BUILD:-build-soak}"
out="${VQ_SOAK_OUT:-$build/soak-result}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_BENCH=OFF -DVQ_GUI=OFF >/dev/null
cmake --build "$build" --target velquor-sim velquor-soak acquisition_tests
mkdir -p "$out"
work="$(mktemp -d "${TMPDIR:-/tmp}/vqsoak-XXXXXX")"
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The meters answer at once; the GDM 705 streams a frame every millisecond.
"$build/tools/velquor-sim" \
  --meter metrix35:value=1.111,fast=1 --link "$work/com1" \
  --meter metrix45:value=2.2222,fast=1 --link "$work/com2" \
  --meter vc506:value=3.33,fast=1 --link "$work/com3" \
  --meter gdm705:value=4.444,fast=1,interval_ms=1 --link "$work/com4" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
  [ "$(grep -c '^meter' "$work/sim.log" || true)" -ge 4 ] && break
  sleep 0.1
done
[ "$(grep -c '^meter' "$work/sim.log" || true)" -ge 4 ] || { cat "$work/sim.log" >&2; exit 1; }

limit=(--samples "$samples")
[ -n "$seconds" ] && limit=(--seconds "$seconds")
echo "== soak: ${samples:-$seconds s} into a ring of $capacity"
"$build/tools/velquor-soak" run \
  --port "1=$work/com1" --port "2=$work/com2" --port "3=$work/com3" --port "4=$work/com4" \
  --meter 1=1 --meter 2=3 --meter 3=4 --meter 4=5 \
  --capacity "$capacity" --record "$work/soak.CMM" --csv "$out/rss.csv" "${limit[@]}" \
  | tee "$out/run.txt"
kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=""

summary="$(tail -1 "$out/run.txt")"
taken="$(awk '{print $2}' <<<"$summary")"
failed=0
grep -q ' reports 0$' <<<"$summary" || { echo "FAIL: the run reported errors"; failed=1; }

echo "== recording"
"$build/tools/velquor-soak" check "$work/soak.CMM" --samples "$taken" | tee "$out/check.txt" \
  || failed=1
ls -l "$work/soak.CMM" | awk '{print "recording bytes " $5}' | tee -a "$out/check.txt"

echo "== resident memory"
awk -F, -v cap="$capacity" -v taken="$taken" -v bound="$rss_bound_kib" '
  NR == 1 { next }
  { n++; t[n] = $1; s[n] = $2; ring[n] = $3; rss[n] = $4 }
  END {
    from = 0
    for (i = 1; i <= n; i++) if (ring[i] >= cap) { from = i; break }
    how = "ring full"
    if (from == 0) { for (i = 1; i <= n; i++) if (s[i] >= taken / 4) { from = i; break }; how = "a quarter of the samples" }
    max = rss[from]
    for (i = from; i <= n; i++) if (rss[i] > max) max = rss[i]
    mid = int((n + 1) / 2)
    printf "rss_kib start %d (%.0f s) middle %d (%.0f s, %d samples) end %d (%.0f s, %d samples)\n", \
      rss[1], t[1], rss[mid], t[mid], s[mid], rss[n], t[n], s[n]
    printf "from %s (%.0f s, %d samples, %d kib) to the end: growth %d kib, bound %d kib\n", \
      how, t[from], s[from], rss[from], max - rss[from], bound
    exit (max - rss[from] > bound) ? 1 : 0
  }' "$out/rss.csv" | tee "$out/memory.txt" || { echo "FAIL: memory grew"; failed=1; }

if [ "$hammer" -gt 0 ]; then
  echo "== hammer rows, $hammer iterations each"
  VQ_HAMMER_ITERATIONS="$hammer" "$build/tests/acquisition_tests" \
    --gtest_filter='Rows/FaultMatrixHammer.*' --gtest_brief=1 | tee "$out/hammer.txt" || failed=1
fi

{ echo "$summary"; cat "$out/check.txt" "$out/memory.txt"; } >"$out/summary.txt"
[ "$failed" -eq 0 ] && echo "soak: all checks hold" || echo "soak: FAILED"
exit "$failed"
