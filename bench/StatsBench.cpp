// The statistics of the graphs: the running update per sample, and the statistics of a whole
// 1,000,000-slot ring window from the block summaries while samples keep coming.

#include <benchmark/benchmark.h>

#include <cmath>

#include "core/RunningStats.h"

namespace vq {
namespace {

SampleRecord sampleOf(int i) {
  SampleRecord s{};
  s.kind = entry::Sample;
  s.time = SampleTime{i, 0, 0, 0};
  for (int g = 0; g < kGraphCount; ++g) {
    s.graphValid[g] = g < 4;  // four meters, a graph each
    s.graphValue[g] = static_cast<float>(std::sin(i * 1e-3 + g));
  }
  return s;
}

// One sample into the run's statistics of all its graphs.
void BM_StatsPerSample(benchmark::State& state) {
  SampleRecord samples[64];
  for (int i = 0; i < 64; ++i) samples[i] = sampleOf(i);
  GraphStats stats{};
  int i = 0;
  for (auto _ : state) {
    addSample(stats, samples[i++ & 63]);
    benchmark::DoNotOptimize(stats);
  }
}
BENCHMARK(BM_StatsPerSample);

// The statistics of every entry of a full ring of a million slots, as the visible window of a
// chart zoomed out to the whole ring; a new sample before each question makes one block stale.
void BM_StatsWholeRingWindow(benchmark::State& state) {
  SampleRing ring;
  ring.allocate(1000000);
  RingStatistics stats;
  int i = 0;
  for (; i < 1000000; ++i) {
    ring.beginSample() = sampleOf(i);
    ring.advance();
  }
  benchmark::DoNotOptimize(stats.entries(ring, 0, ring.count() - 1));
  for (auto _ : state) {
    ring.beginSample() = sampleOf(i++);
    ring.advance();
    stats.noteAppended(ring);
    GraphStats window = stats.entries(ring, 0, ring.count() - 1);
    benchmark::DoNotOptimize(window);
  }
  state.SetLabel("1e6 slots");
}
BENCHMARK(BM_StatsWholeRingWindow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
