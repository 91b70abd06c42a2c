/*
 * Summarises graph samples and prints the summaries as a table. A query over a range of ring
 * entries merges cached per-block statistics where a block lies wholly inside the range and adds
 * single samples at the edges. The cache stays right only if noteAppended runs after every append,
 * since that is what marks changed blocks for recomputing.
 */
#include "core/RunningStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Windows1252.h"
#include "platform/NumberFormat.h"

namespace vq {

// The argument must cover the later samples, because last is taken from it. For example, {1, 3}
// has mean 2 and m2 2; merging {8} gives delta 6, mean 2 + 6 * 1 / 3 = 4 and m2 2 + 36 * 2 * 1 / 3
// = 26, the same as from all three samples.
void RunningStats::merge(const RunningStats& later) {
  if (later.count == 0) return;
  if (count == 0) {
    *this = later;
    return;
  }
  const double n = static_cast<double>(count), m = static_cast<double>(later.count);
  const double total = n + m;
  const double delta = later.mean - mean;
  mean += delta * m / total;
  m2 += later.m2 + delta * delta * n * m / total;
  count += later.count;
  minimum = std::min(minimum, later.minimum);
  maximum = std::max(maximum, later.maximum);
  last = later.last;
}

double RunningStats::standardDeviation() const {
  if (count < 2) return 0.0;
  // Divides by count - 1, hence the 0 for fewer than two samples. The max keeps a rounding error
  // below zero out of the root.
  return std::sqrt(std::max(m2, 0.0) / static_cast<double>(count - 1));
}

void RingStatistics::noteAppended(const SampleRing& ring) {
  if (ring.capacity() <= 0) return;
  // The newest sample sits just before position(), wrapping at 0: with capacity 1000 and position
  // 0 it is slot 999.
  const int32_t newest = ring.position() == 0 ? ring.capacity() - 1 : ring.position() - 1;
  for (const int32_t slot : {newest, ring.position()}) {
    const auto b = static_cast<std::size_t>(slot / kBlock);
    if (b < blocks_.size()) blocks_[b].fresh = false;
  }
}

const GraphStats& RingStatistics::block(const SampleRing& ring, int32_t b) {
  // Rounded up, so the last block may be shorter than kBlock. A changed block count discards every
  // summary.
  const auto blocks = static_cast<std::size_t>((ring.capacity() + kBlock - 1) / kBlock);
  if (blocks_.size() != blocks) blocks_.assign(blocks, Block{});
  Block& block = blocks_[static_cast<std::size_t>(b)];
  if (!block.fresh) {
    block.stats = GraphStats{};
    const int32_t end = std::min(ring.capacity(), (b + 1) * kBlock);
    for (int32_t s = b * kBlock; s < end; ++s) addSample(block.stats, ring.slot(s));
    block.fresh = true;
  }
  return block.stats;
}

GraphStats RingStatistics::entries(const SampleRing& ring, int32_t k0, int32_t k1) {
  GraphStats out{};
  const int32_t count = std::min(ring.count(), ring.capacity());
  k0 = std::max(k0, 0);
  // Both ends are inclusive; a range with nothing left after clamping returns empty statistics.
  k1 = std::min(k1, count - 1);
  if (count <= 0 || k0 > k1) return out;
  // The entries as at most two ascending runs of slots, split where the ring wraps.
  const int32_t first = ring.indexOf(k0);
  const int32_t length = k1 - k0 + 1;
  // With capacity 10, first 7 and length 5, the runs are slots 7 to 9 and then 0 to 1.
  const int32_t firstRun = std::min(length, ring.capacity() - first);
  const auto run = [&](int32_t a, int32_t b) {  // slots a..b, in time order
    while (a <= b) {
      const int32_t blockStart = a / kBlock * kBlock;
      const int32_t blockEnd = std::min(ring.capacity(), blockStart + kBlock) - 1;
      // If kBlock were 4, slots 2 to 9 would be read as samples 2 and 3, block 4 to 7, then
      // samples 8 and 9. A block in which the newest samples meet the oldest fits wholly in
      // neither run, so it is never merged out of time order.
      if (a == blockStart && blockEnd <= b) {
        const GraphStats& whole = block(ring, a / kBlock);
        for (int g = 0; g < kGraphCount; ++g) out[g].merge(whole[g]);
        a = blockEnd + 1;
        continue;
      }
      const int32_t end = std::min(b, blockEnd);
      for (; a <= end; ++a) addSample(out, ring.slot(a));
    }
  };
  run(first, first + firstRun - 1);
  if (firstRun < length) run(0, length - firstRun - 1);
  return out;
}

}  // namespace vq

namespace vq {

std::string statisticsTable(const GraphStats& stats,
                            const std::array<GraphRecord, kGraphCount>& graphs, Language lang) {
  char line[256];
  std::string out;
  const bool german = lang == Language::German;
  std::snprintf(line, sizeof line, "%-5s %-4s %12s %12s %12s %12s %12s %12s\n",
                german ? "Graph" : "graph", german ? "Einh" : "unit", german ? "Anzahl" : "count",
                german ? "Minimum" : "minimum", german ? "Maximum" : "maximum",
                german ? "Mittelwert" : "mean", german ? "Std.-Abw." : "std. dev.",
                german ? "Letzter" : "last");
  out += line;
  for (int g = 0; g < kGraphCount; ++g) {
    if (graphs[g].slotFree) continue;
    const RunningStats& s = stats[g];
    const std::string unit = utf8FromWindows1252(graphs[g].unitText);
    // The unit may hold a two-byte degree sign: padded by characters, not bytes.
    int shown = 0;
    // Counts the bytes that do not continue a UTF-8 character: "°C" has three bytes but shows 2,
    // so two spaces follow. An empty unit prints as "-" and counts as 1.
    for (const unsigned char c : unit) shown += (c & 0xC0) != 0x80;
    int n = std::snprintf(line, sizeof line, "g%-4d %s%*s %12lld", g + 1,
                          unit.empty() ? "-" : unit.c_str(), std::max(0, 4 - std::max(shown, 1)),
                          "", static_cast<long long>(s.count));
    for (const double v :
         {double{s.minimum}, double{s.maximum}, s.mean, s.standardDeviation(), double{s.last}}) {
      const auto room = sizeof line - static_cast<std::size_t>(n);
      // Each value is appended at offset n; a graph without samples shows a dash in all five
      // columns.
      n += s.empty() ? std::snprintf(line + n, room, " %12s", "-")
                     : platform::formatText(line + n, room, lang, " %12.6g", v);
    }
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace vq
