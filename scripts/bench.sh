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
build-bench/bench/velquor-bench --benchmark_filter='SampleLine|ChartFullRedraw|ChartAutoScale|PlaybackLoadScreen|PlainRead' \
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
line_ns=$(extract BM_SampleLine real_time)
line_floor=$(extract BM_SampleLine snprintf_ns)
printf 'M line formatted          %8.0f ns   floor snprintf %6.0f ns   ratio %.2f (target <= 1, <= 400 ns)\n' \
  "$line_ns" "$line_floor" "$(awk -v a="$line_ns" -v b="$line_floor" 'BEGIN { print a / b }')"
redraw=$(extract BM_ChartFullRedraw real_time)
printf 'chart full redraw, 1e6    %8.3f ms   target <= 1 ms\n' "$(awk -v a="$redraw" 'BEGIN { print a / 1e6 }')"
scale=$(extract BM_ChartAutoScale real_time)
copy=$(extract BM_ChartAutoScale copy_ms)
rebuild=$(extract BM_ChartAutoScale rebuild_ms)
printf 'AutoScale per sample, 1e6 %8.3f ms   floor ring copy %6.2f ms   one full pass %.1f ms (target <= 2 ms)\n' \
  "$(awk -v a="$scale" 'BEGIN { print a / 1e6 }')" "$copy" "$rebuild"
load=$(extract BM_PlaybackLoadScreen bytes_per_second)
plain=$(extract 'BM_PlainRead/1048576' bytes_per_second)
printf 'playback screen load      %8.0f MB/s floor read() 1 MiB %6.0f MB/s ratio %.1f (target >= 1000 MB/s, within 3x)\n' \
  "$(awk -v a="$load" 'BEGIN { print a / 1e6 }')" "$(awk -v a="$plain" 'BEGIN { print a / 1e6 }')" \
  "$(awk -v a="$load" -v b="$plain" 'BEGIN { print b / a }')"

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
cat_s=$(seconds cat "$work/rec.CMM")
csv_s=$(seconds "$tool" csv "$work/rec.CMM")
# Each screen of a million slots starts at nine tenths of the one before; one more stays at the end.
screens=$(( $(wc -l <"$work/rec.CMM") / 900000 + 2 ))
play_s=$(seconds "$tool" play "$work/rec.CMM" --capacity 1000000 --screens "$screens")
rss=$( { /usr/bin/time -f %M "$tool" csv "$work/rec.CMM" >/dev/null; } 2>&1 | tail -1 || echo "?")
mbps() { awk -v b="$size" -v s="$1" 'BEGIN { printf "%.0f", b / s / 1e6 }'; }
printf 'csv                       %8s MB/s floor cat %6s MB/s ratio %.0f (target >= 300 MB/s), max RSS %s KB\n' \
  "$(mbps "$csv_s")" "$(mbps "$cat_s")" "$(awk -v a="$csv_s" -v b="$cat_s" 'BEGIN { print a / b }')" "$rss"
printf 'play (every screen)       %8s MB/s floor cat %6s MB/s ratio %.0f (target >= 300 MB/s)\n' \
  "$(mbps "$play_s")" "$(mbps "$cat_s")" "$(awk -v a="$play_s" -v b="$cat_s" 'BEGIN { print a / b }')"
