#!/usr/bin/env bash
# Load run: one mosquitto under N simulated stations (four meters and four graphs each at the
# fastest rate, every one with its own MQTT client), one subscriber on the prefix's #; a table of
# messages per second, delivery delay, lost and duplicate messages and CPU, at QoS 0 and 1.
#
#   scripts/load.sh [--seconds S] [--qos 0|1] [--rate MS] [--broker-nodelay on|off]
#                   [--client-nodelay on|off] [--subscriber-window N] [N ...]
#                                                           default: 10 100 1000, both QoS
#
# Each run is bounded (the stations get 60 s to connect, S seconds of samples, 30 s to stop, the
# subscriber at most 60 s for the last messages; `timeout` ends a run that hangs past that) and
# stops what it started. Uses the build in $VQ_LOAD_BUILD (default build/; built there when
# velquor-load is missing). Exit status 0 when every run reported and lost nothing at QoS 1.
# The figures and what they mean: docs/scaling.md.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
qos_list="0 1"
rate=250
broker_nodelay=off
client_nodelay=on
subscriber_window=()
counts=()
usage() {
  echo "usage: scripts/load.sh [--seconds S] [--qos 0|1] [--rate MS] [--broker-nodelay on|off]" \
       "[--client-nodelay on|off] [--subscriber-window N] [N ...]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) [ $# -ge 2 ] || usage; seconds="$2"; shift 2 ;;
    --qos) [ $# -ge 2 ] || usage; qos_list="$2"; shift 2 ;;
    --rate) [ $# -ge 2 ] || usage; rate="$2"; shift 2 ;;
    --broker-nodelay) [ $# -ge 2 ] || usage; broker_nodelay="$2"; shift 2 ;;
    --client-nodelay) [ $# -ge 2 ] || usage; client_nodelay="$2"; shift 2 ;;
    --subscriber-window) [ $# -ge 2 ] || usage; subscriber_window=(--subscriber-window "$2"); shift 2 ;;
    [0-9]*) counts+=("$1"); shift ;;
    *) usage ;;
  esac
done
[ ${#counts[@]} -gt 0 ] || counts=(10 100 1000)

build="${VQ_LOAD_BUILD:-build}"
tool="$build/tools/velquor-load"
if [ ! -x "$tool" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target velquor-load >/dev/null
fi
# A thousand stations hold three descriptors each (socket, wake-up, pipe ends of the broker).
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

subscriber="MQTT 3.1.1"
[ ${#subscriber_window[@]} -eq 0 ] || subscriber="MQTT 5 with a window of ${subscriber_window[1]}"
echo "load run: rate ${rate} ms, ${seconds} s per run, broker set_tcp_nodelay ${broker_nodelay}," \
     "clients TCP_NODELAY ${client_nodelay}, subscriber ${subscriber}, $(nproc) cores"
header=--header
failed=0
for n in "${counts[@]}"; do
  for q in $qos_list; do
    if ! row=$(timeout --kill-after=5 $((seconds + 170)) "$tool" $header --stations "$n" \
                 --qos "$q" --seconds "$seconds" --rate "$rate" \
                 --broker-nodelay "$broker_nodelay" --client-nodelay "$client_nodelay" \
                 "${subscriber_window[@]}" \
                 2> >(grep -v "should not be run as root" >&2)); then
      echo "load run: $n stations at QoS $q did not finish" >&2
      failed=1
      continue
    fi
    echo "$row"
    header=""
    # At QoS 1 nothing may be lost: the lost column of the row.
    lost=$(echo "$row" | tail -n 1 | awk -F'|' '{gsub(/ /, "", $8); print $8}')
    if [ "$q" = 1 ] && [ "$lost" != 0 ]; then
      echo "load run: $n stations at QoS 1 lost $lost messages" >&2
      failed=1
    fi
  done
done
exit $failed
