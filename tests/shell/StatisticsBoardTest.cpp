/*
 * Feeds one graph's values through a small ring into the statistics board and checks the figures
 * it keeps. Each helper writes the ring first and then tells the board, which reads the entry back
 * from the tables. Two sets of figures are checked: those of the run, which collect as samples
 * arrive, and those of a range of ring slots, asked for on demand.
 */
#include <gtest/gtest.h>

#include "shell/StatisticsBoard.h"

namespace vq {
namespace {

struct Session {
  Session() {
    tables.ring.allocate(3000);
    tables.graphs[0].slotFree = false;
  }
  void sample(float v) {
    SampleRecord& s = tables.ring.beginSample();
    // Slots are used again once the ring has wrapped, so old values are cleared before the new
    // ones go in.
    s = SampleRecord{};
    s.kind = entry::Sample;
    s.graphValid[0] = true;
    s.graphValue[0] = v;
    tables.ring.advance();
    board.onSample(tables, tables.ring.entry(tables.ring.count() - 1));
  }
  void marker() {
    tables.ring.appendMarker(SampleTime{}, 250);
    board.onSeriesMarker(tables, 250);
  }
  Tables tables;
  StatisticsBoard board;
};

TEST(StatisticsBoard, TheRunStartsAgainAtStartAndRestartButNotAtARateChange) {
  Session r;
  r.board.onMeasurementChanged(r.tables, true, 250);
  r.marker();
  r.sample(1.0f);
  r.sample(3.0f);
  r.marker();  // a rate change
  r.sample(5.0f);
  // The second marker did not start the run afresh: 1, 3 and 5 give count 3 and mean 9 / 3 = 3.
  EXPECT_EQ(r.board.run()[0].count, 3);
  EXPECT_DOUBLE_EQ(r.board.run()[0].mean, 3.0);

  r.board.onMeasurementChanged(r.tables, false, 250);  // Stop, then Start
  r.board.onMeasurementChanged(r.tables, true, 250);
  r.marker();
  r.sample(7.0f);
  EXPECT_EQ(r.board.run()[0].count, 1);

  r.tables.ring.reset(250, SampleTime{});  // Restart
  r.board.onSeriesMarker(r.tables, 250);
  r.sample(2.0f);
  EXPECT_EQ(r.board.run()[0].count, 1);
  EXPECT_EQ(r.board.run()[0].last, 2.0f);
  r.board.reset();
  EXPECT_EQ(r.board.run()[0].count, 0);
}

TEST(StatisticsBoard, WhatTheChartShowsFollowsItsSlotsAndARingRefilledWithoutAppends) {
  Session r;
  r.marker();
  for (int i = 1; i <= 5000; ++i) r.sample(static_cast<float>(i));  // wraps: 1 .. 2001 displaced
  const SampleRing& ring = r.tables.ring;
  // The chart's last 100 columns: slots position − 100 .. position − 1.
  const int32_t end = ring.position();
  // Adding the capacity keeps the start from going negative when position is below 100.
  const int32_t first = (end - 100 + ring.capacity()) % ring.capacity();
  const GraphStats shown = r.board.shown(r.tables, first, end);
  EXPECT_EQ(shown[0].count, 100);
  EXPECT_EQ(shown[0].minimum, 4901.0f);
  EXPECT_EQ(shown[0].last, 5000.0f);
  // The whole ring: its oldest entry is the run's marker, kept as the samples displace it.
  EXPECT_EQ(r.board.shown(r.tables, ring.oldest(), ring.position())[0].count, 2999);

  // A playback screen: the ring is refilled without appends.
  for (int32_t k = 0; k < 10; ++k) r.tables.ring.slot(k).graphValue[0] = -1.0f;
  // No onSample call announces these ten values, so the board's earlier figures must not be reused
  // for the range.
  r.tables.ring.setPositionAndCount(10, 10);
  const GraphStats screen = r.board.shown(r.tables, 0, 10);
  EXPECT_EQ(screen[0].count, 10);
  EXPECT_EQ(screen[0].maximum, -1.0f);
  EXPECT_NE(r.board.table(StatisticsBoard::Scope::Shown, r.tables, 0, 10, Language::English)
                .find("g1    -              10"),
            std::string::npos);
}

}  // namespace
}  // namespace vq
