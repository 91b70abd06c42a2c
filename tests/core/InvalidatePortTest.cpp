/*
 * Checks what happens to the recorded history when a port's readings become worthless.
 * invalidatePort clears the port's flag and the flags of graphs using it in the samples, and keeps
 * the ring as long as some graph still has a valid value. If none is left, the ring starts again
 * with a single marker.
 */
#include <gtest/gtest.h>

#include "core/Tables.h"

namespace vq {
namespace {

// A marker and ten samples in which ports 0 and 1 and every graph in use are valid.
class InvalidatePortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tables.ring.allocate(2000));
    tables.ring.appendMarker(SampleTime{100, 0, 0, 0}, 1000);
    for (int32_t i = 0; i < 10; ++i) {
      // beginSample hands out the slot to fill and advance makes it part of the ring, so the
      // fields are set between the two.
      SampleRecord& s = tables.ring.beginSample();
      s.kind = entry::Sample;
      s.time = SampleTime{101 + i, 0, 0, 0};
      s.portValid[0] = s.portValid[1] = true;
      tables.ring.advance();
    }
  }
  // Call it after the ring is filled: it marks the graph valid in the samples present, skipping
  // entry 0, the marker.
  void useGraph(int g, int32_t s1, int32_t s2 = kNoSource, int32_t s3 = kNoSource) {
    tables.graphs[g].slotFree = false;
    tables.graphs[g].source[0] = s1;
    tables.graphs[g].source[1] = s2;
    tables.graphs[g].source[2] = s3;
    for (int32_t k = 1; k < tables.ring.count(); ++k) tables.ring.entry(k).graphValid[g] = true;
  }
  Tables tables;
  const SampleTime now{555, 5, 0, 0};
};

TEST_F(InvalidatePortTest, OnlyFeedingPortResetsTheRing) {
  useGraph(0, 0);
  useGraph(1, 1, kNoSource, 0);  // port 0 as third source still counts
  invalidatePort(tables, 0, 2000, now);

  EXPECT_EQ(tables.ring.count(), 1);
  EXPECT_EQ(tables.ring.position(), 1);
  const SampleRecord& m = tables.ring.entry(0);
  EXPECT_EQ(m.kind, entry::Marker);
  // The interval and time are those passed in, not the 1000 and 100 of the marker written by
  // SetUp, so the marker is a new one.
  EXPECT_EQ(m.markerInterval(), 2000);
  EXPECT_EQ(m.time.seconds, 555);
}

TEST_F(InvalidatePortTest, OtherValidGraphKeepsTheHistory) {
  useGraph(0, 0);
  useGraph(1, 1);
  useGraph(2, 1, 0);  // uses port 0 as source 2
  invalidatePort(tables, 0, 2000, now);

  // One marker and ten samples stay, because graph 1 reads only port 1. Graph 2 loses its values
  // although port 0 is merely its second source.
  EXPECT_EQ(tables.ring.count(), 11);
  EXPECT_EQ(tables.ring.position(), 11);
  for (int32_t k = 1; k < 11; ++k) {
    const SampleRecord& s = tables.ring.entry(k);
    EXPECT_FALSE(s.portValid[0]) << k;
    EXPECT_TRUE(s.portValid[1]) << k;
    EXPECT_FALSE(s.graphValid[0]) << k;
    EXPECT_TRUE(s.graphValid[1]) << k;
    EXPECT_FALSE(s.graphValid[2]) << k;
  }
}

TEST_F(InvalidatePortTest, ValidOnlyInNewestSampleKeepsTheHistory) {
  useGraph(0, 0);
  useGraph(1, 1);
  // Graph 1 is valid only in the newest sample; the walk must still find it.
  for (int32_t k = 1; k < 10; ++k) tables.ring.entry(k).graphValid[1] = false;
  invalidatePort(tables, 0, 2000, now);
  EXPECT_EQ(tables.ring.count(), 11);

  // The first call cleared graph 0, and this removes the last valid value of graph 1, so the next
  // call finds nothing worth keeping.
  tables.ring.entry(10).graphValid[1] = false;
  invalidatePort(tables, 1, 2000, now);
  EXPECT_EQ(tables.ring.count(), 1);
}

}  // namespace
}  // namespace vq
