#pragma once
// Statistics of graph values: count, minimum, maximum, mean, standard deviation and the last value.
//
// RunningStats takes one value at a time in O(1) with Welford's update (a running mean and the sum
// of squared deviations from it), which stays exact where the naive sum of squares cancels: a
// 1.000001 V signal over a million samples keeps its microvolt deviation. Two summaries merge into
// the summary of both (Chan's combination), so a window of the ring is summed from summaries of
// its blocks.
//
// RingStatistics keeps such summaries per block of ring slots for all eight graphs, so that the
// statistics of any run of entries (the chart's visible window, the span between two cursors)
// cost the blocks it covers plus at most two partial blocks, never a scan of the whole window.
// The owner tells of every append (noteAppended, or invalidate for a ring refilled whole); a
// block is summed again only at the next question that needs it.
//
// Threads: any one thread at a time (the user-interface thread in the program).

#include <array>
#include <cstdint>
#include <vector>

#include "core/SampleRing.h"
#include "core/TableSizes.h"

namespace vq {

struct RunningStats {
  int64_t count = 0;
  double mean = 0.0;
  double m2 = 0.0;  // sum of squared deviations from the mean
  float minimum = 0.0f;
  float maximum = 0.0f;
  float last = 0.0f;

  void add(float value) {
    ++count;
    const double v = value;
    const double delta = v - mean;
    mean += delta / static_cast<double>(count);
    m2 += delta * (v - mean);
    if (count == 1 || value < minimum) minimum = value;
    if (count == 1 || value > maximum) maximum = value;
    last = value;
  }
  // `later` holds values that came after these: its last value is the last of both.
  void merge(const RunningStats& later);
  // The sample standard deviation (n − 1); 0 for fewer than two values.
  double standardDeviation() const;
  bool empty() const { return count == 0; }
};

using GraphStats = std::array<RunningStats, kGraphCount>;

// Adds every valid graph value of a sample.
inline void addSample(GraphStats& stats, const SampleRecord& s) {
  if (s.kind != entry::Sample) return;
  for (int g = 0; g < kGraphCount; ++g)
    if (s.graphValid[g]) stats[g].add(s.graphValue[g]);
}

class RingStatistics {
 public:
  static constexpr int32_t kBlock = 1024;

  // An entry was appended: its slot changed, and so may the next one (a full ring copies the
  // oldest marker there before the append displaces it).
  void noteAppended(const SampleRing& ring);
  // Every slot may have changed (a playback screen, a new allocation).
  void invalidate() { blocks_.clear(); }

  // The statistics of the ring's entries k0..k1 (from the oldest, both included, clamped to the
  // entries), in time order.
  GraphStats entries(const SampleRing& ring, int32_t k0, int32_t k1);

 private:
  struct Block {
    GraphStats stats;
    bool fresh = false;
  };
  const GraphStats& block(const SampleRing& ring, int32_t b);

  std::vector<Block> blocks_;
};

}  // namespace vq

#include <string>

#include "core/Tables.h"
#include "platform/Language.h"

namespace vq {

// The statistics of the active graphs as a text table, one line a graph after a header line:
//   graph unit        count      minimum      maximum         mean    std. dev.         last
//   g1    V            1200        1.234        2.468        1.851       0.7122        2.468
// The header and the numbers' decimal separator in `lang`, six significant digits; a graph without
// values shows its count 0 and "-" for the rest. UTF-8.
std::string statisticsTable(const GraphStats& stats,
                            const std::array<GraphRecord, kGraphCount>& graphs, Language lang);

}  // namespace vq
