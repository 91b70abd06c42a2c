// ComMeter: the types and count ranges it stores and the graphs it creates.

#include <gtest/gtest.h>

#include "acquisition/MeterAssignment.h"
#include "tests/acquisition/MeasurementFixture.h"

namespace vq {
namespace {

struct ComMeterTest : acqtest::MeasurementFixture {
  // Runs the assignment with a dialog that makes these choices and confirms. The lambda copies
  // only the list's view of its elements, which live until the caller's statement ends, so a later
  // comMeter() call in the same test needs a dialog of its own. The null pointer means no device
  // paths take part.
  bool runWith(std::initializer_list<std::pair<int, int>> choices) {
    dialogs.comMeter = [choices](ComMeterModel& m) {
      for (auto [port, type] : choices) m.choose(port, type);
      return true;
    };
    return comMeter({tables, catalogue, dialogs, views, nullptr});
  }
};

// The new meters get graphs in port order: port 2 takes slot 0 and colour 0, port 3 slot 1 and
// colour 1. Graph 1 keeps the meter's 20000 as its source counts, but is displayed over 40000
// because a 4000-count meter is present.
TEST_F(ComMeterTest, CreatesGraphsForNewMetersWithThe4000CountAdjustment) {
  ASSERT_TRUE(runWith({{2, meter::Metrix45}, {3, meter::Gdm705}}));
  const GraphRecord& g1 = tables.graphs[0];
  const GraphRecord& g2 = tables.graphs[1];
  EXPECT_FALSE(g1.slotFree);
  EXPECT_EQ(g1.source[0], 2);
  EXPECT_EQ(g1.source[1], kNoSource);
  EXPECT_EQ(g1.colour, 0);
  EXPECT_EQ(g1.displayCounts, 40000);
  EXPECT_EQ(g1.sourceCounts, 20000);
  EXPECT_EQ(g2.source[0], 3);
  EXPECT_EQ(g2.colour, 1);
  EXPECT_EQ(g2.displayCounts, 4000);
  EXPECT_EQ(g2.correction[0], 0.0f);
  EXPECT_EQ(g2.correctionOp[2], op::None);
  EXPECT_TRUE(tables.graphs[2].slotFree);
  EXPECT_TRUE(tables.unitsDirty);
  EXPECT_EQ(tables.ports[2].countRange, 20000);
  EXPECT_EQ(chartRedraws(), 1);
}

// Slots 0 and 1 are taken with colours 0 and 2. Slot and colour are searched separately, so the
// new graphs get slot 2 with colour 1 and slot 3 with colour 3.
TEST_F(ComMeterTest, NewGraphsTakeTheLowestFreeSlotAndColour) {
  graph(0, 0).colour = 0;
  graph(1, 0).colour = 2;
  tables.ports[0].meterType = meter::Metrix35;
  ASSERT_TRUE(runWith({{1, meter::Metrix35}, {3, meter::Metrix35}}));
  EXPECT_EQ(tables.graphs[2].source[0], 1);
  EXPECT_EQ(tables.graphs[2].colour, 1);
  EXPECT_EQ(tables.graphs[3].source[0], 3);
  EXPECT_EQ(tables.graphs[3].colour, 3);
}

// Graph 0 already reads port 0, so only the type and its count range change, from 2000 to 4000.
// With no graph created, the chart is not redrawn.
TEST_F(ComMeterTest, ChangingTheTypeOfAUsedPortCreatesNothing) {
  tables.ports[0].meterType = meter::Metrix35;
  tables.ports[0].countRange = 2000;
  graph(0, 0);
  ASSERT_TRUE(runWith({{0, meter::Gdm705}}));
  EXPECT_EQ(tables.ports[0].meterType, meter::Gdm705);
  EXPECT_EQ(tables.ports[0].countRange, 4000);
  EXPECT_TRUE(tables.graphs[1].slotFree);
  EXPECT_EQ(chartRedraws(), 0);
}

// Removing a meter leaves its graph without a valid source. That is settled at the next start,
// which offers to delete or modify such a graph.
TEST_F(ComMeterTest, NoneKeepsTheCountRangeAndTheGraphs) {
  tables.ports[1].meterType = meter::Metrix45;
  tables.ports[1].countRange = 20000;
  graph(0, 1);
  ASSERT_TRUE(runWith({{1, meter::None}}));
  EXPECT_EQ(tables.ports[1].meterType, meter::None);
  EXPECT_EQ(tables.ports[1].countRange, 20000);
  EXPECT_FALSE(tables.graphs[0].slotFree);
}

// The type of port 1 is stored before the search for a slot fails, and the call still returns
// true. Both the adjustment and the redraw come after that point, so neither happens.
TEST_F(ComMeterTest, WithoutAFreeSlotTheFlowEndsWithoutRedraw) {
  for (int s = 0; s < kGraphCount; ++s) graph(s, 0);
  tables.ports[0].meterType = meter::Metrix35;
  tables.graphs[3].displayCounts = 2000;
  // COM1 becomes a 4000-count meter, which the adjustment would follow; COM2 finds no slot.
  ASSERT_TRUE(runWith({{0, meter::Metrix375}, {1, meter::Vc506}}));
  EXPECT_EQ(tables.ports[1].meterType, meter::Vc506);
  EXPECT_EQ(chartRedraws(), 0);
  EXPECT_EQ(tables.graphs[3].displayCounts, 2000);
}

// The choice reaches only the dialog's model, and the tables are written after a confirmation.
// Unlike a confirmed change of type, a cancel does redraw the chart.
TEST_F(ComMeterTest, CancelChangesNothingAndRedraws) {
  dialogs.comMeter = [](ComMeterModel& m) {
    m.choose(0, meter::Gdm705);
    return false;
  };
  EXPECT_FALSE(comMeter({tables, catalogue, dialogs, views, nullptr}));
  EXPECT_EQ(tables.ports[0].meterType, meter::None);
  EXPECT_TRUE(tables.graphs[0].slotFree);
  EXPECT_EQ(chartRedraws(), 1);
}

TEST_F(ComMeterTest, DevicePathsAreShownAndTakenBack) {
  platform::PortPaths paths;
  paths.setPath(2, "/dev/ttyUSB0");
  dialogs.comMeter = [](ComMeterModel& m) {
    EXPECT_EQ(m.devicePath(2), "/dev/ttyUSB0");
    m.setDevicePath(0, "/dev/serial/by-id/meter");
    return true;
  };
  ASSERT_TRUE(comMeter({tables, catalogue, dialogs, views, &paths}));
  EXPECT_EQ(paths.path(0), "/dev/serial/by-id/meter");
}

// Each of the three flags is enough on its own to disable the command.
TEST(ComMeterEnablingTest, OnlyWhileNothingElseRuns) {
  EXPECT_TRUE(comMeterEnabled(false, false, false));
  EXPECT_FALSE(comMeterEnabled(true, false, false));
  EXPECT_FALSE(comMeterEnabled(false, true, false));
  EXPECT_FALSE(comMeterEnabled(false, false, true));
}

}  // namespace
}  // namespace vq
