#!/usr/bin/env bash
# Runs the benchmarks and the listing comparisons and prints each figure with its ratio to its
# floor (the cheapest thing that does the same job). Usage: scripts/bench.sh [megabytes of the
# generated recording, default 1024]. Builds build-bench/ in Release mode.
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes=${1:-1024}
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVQ_GUI=OFF >/dev/null
cmake --build build-bench --target velquor-bench velquor-tool >/dev/null
tool=build-bench/tools/velquor-tool
work=$(mktemp -d "${TMPDIR:-/dev/shm}/velquor-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== machine"
echo "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1 /proc/loadavg)"

echo "== benchmarks"
build-bench/bench/velquor-bench --benchmark_filter='SampleLine|ChartFullRedraw|ChartAutoScale|PlaybackLoadScreen|PlainRead|Stats' \
  --benchmark_format=json >"$work/bench.json" 2>/dev/null
# A field of the first benchmark whose name begins with $1; real_time comes in nanoseconds.
extract() {
  awk -v name="$1" -v field="$2" '
    $0 ~ "\"name\": \"" name { inside = 1 }
    inside && $0 ~ "\"time_unit\":" { gsub(/[",]/, "", $2); unit = $2 }
    inside && $0 ~ "\"" field "\":" { gsub(/[",]/, "", $2); value = $2 }
    inside && /^    }/ { exit }
    END {
      if (field == "real_time") value *= unit == "ms" ? 1e6 : unit == "us" ? 1e3 : unit == "s" ? 1e9 : 1
      print value
    }' "$work/bench.json"
}
# "met" or "NOT met" for a figure against its target: verdict VALUE OP LIMIT.
verdict() { awk -v a="$1" -v op="$2" -v b="$3" 'BEGIN { ok = op == "<=" ? a <= b : a >= b; print ok ? "met" : "NOT met" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > 0 ? a / b : 0) }'; }
line_ns=$(extract BM_SampleLine real_time)
line_floor=$(extract BM_SampleLine snprintf_ns)
line_ratio=$(ratio "$line_ns" "$line_floor")
printf 'M line formatted          %8.0f ns   floor snprintf %6.0f ns   ratio %.2f (target <= 1, <= 400 ns: %s)\n' \
  "$line_ns" "$line_floor" "$line_ratio" "$(verdict "$line_ratio" '<=' 1) / $(verdict "$line_ns" '<=' 400)"
copy=$(extract BM_ChartAutoScale copy_ms)
redraw=$(awk -v a="$(extract BM_ChartFullRedraw real_time)" 'BEGIN { print a / 1e6 }')
printf 'chart full redraw, 1e6    %8.3f ms   floor ring copy %6.2f ms   ratio %.3f (target <= 1 ms: %s)\n' \
  "$redraw" "$copy" "$(ratio "$redraw" "$copy")" "$(verdict "$redraw" '<=' 1)"
scale=$(awk -v a="$(extract BM_ChartAutoScale real_time)" 'BEGIN { print a / 1e6 }')
rebuild=$(extract BM_ChartAutoScale rebuild_ms)
printf 'AutoScale per sample, 1e6 %8.3f ms   floor ring copy %6.2f ms   ratio %.3f, one full pass %.1f ms (target <= 2 ms: %s)\n' \
  "$scale" "$copy" "$(ratio "$scale" "$copy")" "$rebuild" "$(verdict "$scale" '<=' 2)"
load=$(awk -v a="$(extract BM_PlaybackLoadScreen bytes_per_second)" 'BEGIN { print a / 1e6 }')
plain=$(awk -v a="$(extract 'BM_PlainRead/1048576' bytes_per_second)" 'BEGIN { print a / 1e6 }')
load_ratio=$(ratio "$plain" "$load")
printf 'playback screen load      %8.0f MB/s floor read() 1 MiB %6.0f MB/s ratio %.1f (target >= 1000 MB/s: %s, within 3x: %s)\n' \
  "$load" "$plain" "$load_ratio" "$(verdict "$load" '>=' 1000)" "$(verdict "$load_ratio" '<=' 3)"

stats_ns=$(extract BM_StatsPerSample real_time)
printf 'statistics per sample     %8.1f ns   (four graphs; target <= 50 ns: %s)\n' \
  "$stats_ns" "$(verdict "$stats_ns" '<=' 50)"
window=$(awk -v a="$(extract BM_StatsWholeRingWindow real_time)" 'BEGIN { print a / 1e6 }')
printf 'window statistics, 1e6    %8.3f ms   (the whole ring, one block stale; target <= 2 ms: %s)\n' \
  "$window" "$(verdict "$window" '<=' 2)"

echo "== MQTT publisher (four meters at the fastest rate, a local mosquitto)"
if command -v mosquitto >/dev/null; then
  build-bench/bench/velquor-bench --benchmark_filter='MqttPublish' --benchmark_format=json \
    >"$work/mqtt.json" 2>/dev/null
  mqtt() { awk -v field="$1" '$0 ~ "\"" field "\":" { gsub(/[",]/, "", $2); print $2; exit }' "$work/mqtt.json"; }
  printf 'evaluation to subscriber  p50 %6.2f ms   p99 %6.2f ms   max %6.2f ms (target p99 <= 5 ms)\n' \
    "$(mqtt p50_ms)" "$(mqtt p99_ms)" "$(mqtt max_ms)"
  printf 'publisher CPU             %8.3f %% of a core (%.3f %% with, %.3f %% without; target <= 0.1 %%)\n' \
    "$(mqtt publisher_cpu_percent)" "$(mqtt cpu_percent_with)" "$(mqtt cpu_percent_without)"
else
  echo "mosquitto is not installed (scripts/install-deps.sh --tests): skipped"
fi

echo "== acquisition against its floors (bench/floor), four meters at the fastest rate, taking turns"
build-bench/bench/velquor-bench --benchmark_filter='FourMetersAtTheFastestRateCpu' \
  --benchmark_format=json >"$work/acq.json" 2>/dev/null
# A counter of the four-meter benchmark with meters at the line's pace (fast 0) or fast (1).
acq_field() {
  awk -v name="BM_FourMetersAtTheFastestRateCpu/seconds:[0-9]+/fast:$1" -v field="$2" '
    $0 ~ "\"name\": \"" name { inside = 1 }
    inside && $0 ~ "\"" field "\":" { gsub(/[",]/, "", $2); print $2; exit }' "$work/acq.json"
}
for fast in 0 1; do
  label=$([ "$fast" = 1 ] && echo "fast meters " || echo "paced meters")
  acq_ratio=$(acq_field $fast ratio)
  acq_cpu=$(acq_field $fast cpu_percent)
  printf 'acquisition, %s %6.1f us/reading floor %6.1f us ratio %.2f (target <= 1.3: %s), switches/reading %.1f floor %.1f, %.2f %% of a core (target <= 1 %%: %s)\n' \
    "$label" "$(acq_field $fast us_per_reading)" "$(acq_field $fast floor_us_per_reading)" "$acq_ratio" "$(verdict "$acq_ratio" '<=' 1.3)" \
    "$(acq_field $fast switches_per_reading)" "$(acq_field $fast floor_switches_per_reading)" "$acq_cpu" "$(verdict "$acq_cpu" '<=' 1)"
  printf '             %s against its thread structure alone (bench/floor/acq_threads_floor.c): %6.1f us ratio %.2f, switches/reading %.1f\n' \
    "$label" "$(acq_field $fast threads_floor_us_per_reading)" "$(acq_field $fast threads_ratio)" "$(acq_field $fast threads_floor_switches_per_reading)"
done

echo "== listings of a ${megabytes} MB recording"
# Four meters every 250 ms, values as a 3 3/4 or 4 1/2 digit display gives them, three-digit
# exponents as the program writes them.
awk -v bytes=$((megabytes * 1000000)) 'function e(v,   s, n) {
    s = sprintf("%.4e", v); n = length(s); return substr(s, 1, n - 2) "0" substr(s, n - 1) }
  BEGIN {
    srand(7)
    print "U 01/15/03 10:00:00   0   250"; print "C 1 1"; print "C 2 2"; print "C 3 3"; print "C 4 4"
    print "K 1 1 256 256 0 0 0 0 0 0  1.0000e+000  1.0000e+000  1.0000e+000 V"
    print "K 2 1 2 256 3 0 0 0 0 1  1.0000e+000  1.0000e+000  1.0000e+000 W"
    split("V mV KOHM A", unit, " ")
    for (i = 1; total < bytes; ++i) {
      s = 36000 + int(i / 4); ms = (i % 4) * 250
      line = sprintf("M 01/%02d/03 %02d:%02d:%02d %3d", 15 + int(s / 86400), int(s / 3600) % 24, int(s / 60) % 60, s % 60, ms)
      for (p = 1; p <= 4; ++p) line = line sprintf(" %d %s %4s", p, e(int(rand() * 40000 - 20000) / 10 ^ (p + 1)), unit[p])
      print line; total += length(line) + 1
    }
  }' >"$work/rec.CMM"
size=$(stat -c %s "$work/rec.CMM")
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N); awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'; }
cat "$work/rec.CMM" >/dev/null  # into the page cache
# Each screen of a million slots starts at nine tenths of the one before; one more stays at the end.
screens=$(( $(wc -l <"$work/rec.CMM") / 900000 + 2 ))
# Three rounds of cat, csv and play side by side; the figures are the fastest round's and the
# median's, each listing's ratio is to cat in the same rounds.
cat_runs=() csv_runs=() play_runs=()
for round in 1 2 3; do
  cat_runs+=("$(seconds cat "$work/rec.CMM")")
  csv_runs+=("$(seconds "$tool" csv "$work/rec.CMM")")
  play_runs+=("$(seconds "$tool" play "$work/rec.CMM" --capacity 1000000 --screens "$screens")")
done
fastest() { printf '%s\n' "$@" | sort -g | head -1; }
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
rss=$( { /usr/bin/time -f %M "$tool" csv "$work/rec.CMM" >/dev/null; } 2>&1 | tail -1 || echo "?")
mbps() { awk -v b="$size" -v s="$1" 'BEGIN { printf "%.0f", b / s / 1e6 }'; }
cat_s=$(fastest "${cat_runs[@]}")
listing() {  # name, min seconds, median seconds
  local rate
  rate=$(mbps "$2")
  printf '%-25s %8s MB/s (median %s) floor cat %6s MB/s ratio %.0f (target >= 300 MB/s: %s)' \
    "$1" "$rate" "$(mbps "$3")" "$(mbps "$cat_s")" "$(ratio "$2" "$cat_s")" "$(verdict "$rate" '>=' 300)"
}
echo "$(listing csv "$(fastest "${csv_runs[@]}")" "$(median "${csv_runs[@]}")"), max RSS $rss KB"
listing 'play (every screen)' "$(fastest "${play_runs[@]}")" "$(median "${play_runs[@]}")"
echo
