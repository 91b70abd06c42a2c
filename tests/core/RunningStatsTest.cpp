/*
 * Compares running statistics with slower reference calculations. RunningStats is held against a
 * two-pass calculation and against itself when merged from two parts. RingStatistics, which
 * answers for windows of a sample ring, is held against a plain scan of the same entries. The Ring
 * helper keeps ring and statistics in step by reporting each append; a change made directly to the
 * entries has to be followed by invalidate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/RunningStats.h"

namespace vq {
namespace {

// Two passes in long double: what the running update must come to.
struct Exact {
  long double mean = 0, sd = 0;
};
// The list must not be empty, since the mean divides by its size. The deviation divides by n - 1:
// for 1 and 3 the mean is 2, the squares add up to 2 and the result is the root of 2. A single
// value gives 0.
Exact exactOf(const std::vector<float>& v) {
  Exact e;
  for (float x : v) e.mean += x;
  e.mean /= v.size();
  long double ss = 0;
  for (float x : v) ss += (x - e.mean) * (x - e.mean);
  e.sd = v.size() > 1 ? std::sqrt(ss / (v.size() - 1)) : 0;
  return e;
}

RunningStats statsOf(const std::vector<float>& v) {
  RunningStats s;
  for (float x : v) s.add(x);
  return s;
}

TEST(RunningStats, MeanAndDeviationStayExactOnALargeOffset) {
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 1e-3f);
  struct Case {
    const char* name;
    float offset;
    int n;
  };
  for (const Case c : {Case{"small", 0.0f, 1000}, Case{"volts", 1.5f, 100000},
                       Case{"offset", 10000.0f, 1000000}}) {
    std::vector<float> v;
    // The noise grows with the offset: at 10000 its deviation is about 10, and the tolerance for
    // the mean grows with it to about 1e-5.
    for (int i = 0; i < c.n; ++i) v.push_back(c.offset + noise(random) * (c.offset + 1));
    const RunningStats s = statsOf(v);
    const Exact e = exactOf(v);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s.count, c.n);
    EXPECT_NEAR(s.mean, static_cast<double>(e.mean), 1e-9 * (c.offset + 1));
    EXPECT_NEAR(s.standardDeviation(), static_cast<double>(e.sd), 1e-6 * static_cast<double>(e.sd));
    EXPECT_EQ(s.minimum, *std::min_element(v.begin(), v.end()));
    EXPECT_EQ(s.maximum, *std::max_element(v.begin(), v.end()));
    EXPECT_EQ(s.last, v.back());
  }
}

TEST(RunningStats, FewValuesAndMergesInAnyOrderOfParts) {
  RunningStats none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.standardDeviation(), 0.0);
  const RunningStats one = statsOf({-2.5f});
  EXPECT_EQ(one.minimum, -2.5f);
  EXPECT_EQ(one.maximum, -2.5f);
  EXPECT_EQ(one.standardDeviation(), 0.0);

  const std::vector<float> v = {3, -1, 4, 1, -5, 9, 2, 6, 5, 3, 5};
  const RunningStats whole = statsOf(v);
  // The first and last cuts leave one part empty. Merging into an empty part must take over the
  // other's minimum and maximum, and merging an empty part must leave the last value alone.
  for (std::size_t cut = 0; cut <= v.size(); ++cut) {
    RunningStats a = statsOf({v.begin(), v.begin() + cut});
    a.merge(statsOf({v.begin() + cut, v.end()}));
    EXPECT_EQ(a.count, whole.count) << cut;
    EXPECT_NEAR(a.mean, whole.mean, 1e-12) << cut;
    EXPECT_NEAR(a.standardDeviation(), whole.standardDeviation(), 1e-12) << cut;
    EXPECT_EQ(a.minimum, -5.0f);
    EXPECT_EQ(a.maximum, 9.0f);
    EXPECT_EQ(a.last, 5.0f) << "the later part's last value";
  }
}

// A ring with samples, markers and values missing here and there, wrapped several times.
struct Ring {
  explicit Ring(int32_t capacity) { ring.allocate(capacity); }
  // Every 97th entry is a marker. Graph g has no value where i + g divides by 13, so at i = 12 it
  // is graph 1 that lacks one, and the graphs end up with different gaps.
  void append(int i) {
    if (i % 97 == 0) {
      ring.appendMarker(SampleTime{i, 0, 0, 0}, 250);
    } else {
      SampleRecord& s = ring.beginSample();
      s.kind = entry::Sample;
      s.time = SampleTime{i, 0, 0, 0};
      for (int g = 0; g < kGraphCount; ++g) {
        // Written for both outcomes, so a slot reused after wrapping shows no flag of the entry it
        // replaces.
        s.graphValid[g] = (i + g) % 13 != 0;
        s.graphValue[g] = static_cast<float>(std::sin(i * 0.01 + g) * (g + 1));
      }
      ring.advance();
    }
    // Comes after the entry is complete, for markers as well as samples.
    stats.noteAppended(ring);
  }
  // Both ends belong to the window; k0 greater than k1 gives empty statistics.
  GraphStats scan(int32_t k0, int32_t k1) const {
    GraphStats out{};
    for (int32_t k = k0; k <= k1; ++k) addSample(out, ring.entry(k));
    return out;
  }
  SampleRing ring;
  RingStatistics stats;
};

// Mean and deviation get a tolerance because adding in blocks rounds differently from adding one
// by one. Counts, extremes and last values involve no rounding and must be equal.
void expectSame(const GraphStats& a, const GraphStats& b, const std::string& where) {
  for (int g = 0; g < kGraphCount; ++g) {
    SCOPED_TRACE(where + " graph " + std::to_string(g));
    EXPECT_EQ(a[g].count, b[g].count);
    EXPECT_NEAR(a[g].mean, b[g].mean, 1e-9);
    EXPECT_NEAR(a[g].standardDeviation(), b[g].standardDeviation(), 1e-9);
    EXPECT_EQ(a[g].minimum, b[g].minimum);
    EXPECT_EQ(a[g].maximum, b[g].maximum);
    EXPECT_EQ(a[g].last, b[g].last);
  }
}

TEST(RingStatistics, AWindowFromTheBlocksIsTheScanOfItsEntries) {
  Ring r(5000);  // not a whole number of blocks
  std::mt19937 random(3);
  int i = 1;
  for (const int appended : {700, 3000, 6000, 2500}) {  // not full, full, wrapped, wrapped again
    // i runs on from round to round: by the third, 9700 entries have gone into a ring for 5000, so
    // the oldest have been overwritten.
    for (int end = i + appended; i < end; ++i) r.append(i);
    const int32_t count = r.ring.count();
    std::uniform_int_distribution<int32_t> k(0, count - 1);
    std::vector<std::pair<int32_t, int32_t>> windows = {
        {0, count - 1}, {0, 0}, {count - 1, count - 1}};
    for (int w = 0; w < 20; ++w) {
      int32_t a = k(random), b = k(random);
      windows.emplace_back(std::min(a, b), std::max(a, b));
    }
    for (const auto& [k0, k1] : windows)
      expectSame(r.stats.entries(r.ring, k0, k1), r.scan(k0, k1),
                 std::to_string(i) + ": " + std::to_string(k0) + ".." + std::to_string(k1));
  }
  // Outside the entries: clamped, and nothing for an empty window.
  expectSame(r.stats.entries(r.ring, -10, 1 << 30), r.scan(0, r.ring.count() - 1), "clamped");
  EXPECT_EQ(r.stats.entries(r.ring, 10, 9)[0].count, 0);
}

TEST(RingStatistics, ARingRefilledWholeIsSummedAgainAfterInvalidate) {
  Ring r(3000);
  for (int i = 1; i < 3000; ++i) r.append(i);
  const int32_t last = r.ring.count() - 1;
  // This query runs before the entries change, so sums of the old values may already be held when
  // they do.
  ASSERT_EQ(r.stats.entries(r.ring, 0, last)[0].count, r.scan(0, last)[0].count);
  // The values are replaced in place without noteAppended, so the statistics cannot notice. The
  // valid flags stay as they were.
  for (int32_t k = 0; k <= last; ++k) r.ring.entry(k).graphValue[0] = 7.0f;  // as a playback load
  r.stats.invalidate();
  const GraphStats after = r.stats.entries(r.ring, 0, last);
  EXPECT_EQ(after[0].minimum, 7.0f);
  EXPECT_EQ(after[0].maximum, 7.0f);
}

}  // namespace
}  // namespace vq
