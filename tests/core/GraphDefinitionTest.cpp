/*
 * Tests how graphs are created, changed and deleted, and how their display counts follow from the
 * meters on their ports. The count tests work on bare tables. The command tests build a
 * GraphFixture, script the user as lambdas acting on the dialog models, run a command and then
 * inspect the graph records, message boxes, status pane and redraw count. The fixture's tables and
 * counters persist between calls, so a test that runs several commands sees the sum of their
 * effects.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/GraphDefinition.h"
#include "tests/core/GraphCommandFakes.h"

namespace vq {
namespace {

using graphtest::GraphFixture;

// --- 4000-count adjustment ---

struct AdjustGraph {
  bool active;
  int32_t source[3];
  int32_t displayCounts;
};

// One run of the adjustment: the meter type per port, the graphs from slot 0 upwards, and the flag
// and counts expected afterwards. sourceOneOnly picks the variant that looks at the first source
// alone.
struct AdjustCase {
  const char* name;
  std::array<int8_t, kPortCount> types;
  std::vector<AdjustGraph> graphs;
  bool sourceOneOnly;
  bool expectUses;
  std::vector<int32_t> expectCounts;
};

// GoogleTest finds this by argument type and prints the case name on failure; without it the
// struct would appear as raw bytes.
void PrintTo(const AdjustCase& c, std::ostream* os) { *os << c.name; }

class Adjust4000 : public ::testing::TestWithParam<AdjustCase> {};

TEST_P(Adjust4000, SetsFlagAndDoublesOnlyTwoThousandsAndTwentyThousands) {
  const AdjustCase& c = GetParam();
  // New tables for each case, so slots the case does not list keep their default state.
  Tables t;
  for (int p = 0; p < kPortCount; ++p) t.ports[p].meterType = c.types[p];
  for (std::size_t s = 0; s < c.graphs.size(); ++s) {
    GraphRecord& g = t.graphs[s];
    g.slotFree = !c.graphs[s].active;
    std::copy(std::begin(c.graphs[s].source), std::end(c.graphs[s].source), g.source);
    g.displayCounts = c.graphs[s].displayCounts;
  }
  if (c.sourceOneOnly) {
    adjust4000CountsSourceOne(t);
  } else {
    adjust4000Counts(t);
  }
  EXPECT_EQ(t.uses4000Counts, c.expectUses);
  for (std::size_t s = 0; s < c.expectCounts.size(); ++s) {
    EXPECT_EQ(t.graphs[s].displayCounts, c.expectCounts[s]) << "slot " << s;
  }
}

// Marks an unused source column and keeps the rows below short.
constexpr int32_t Z = kNoSource;

// In the first case graph 0 reads port 1, whose Vc506 sets the flag. Both active graphs are then
// doubled, 2000 to 4000 and 20000 to 40000, although the second does not use that meter, and the
// free slot stays at 2000. The case names become test names, so they must be unique and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Adjust4000,
    ::testing::Values(
        AdjustCase{"MarkedSecondSourceDoublesEveryActiveGraph",
                   {meter::Metrix35, meter::Vc506, 0, 0},
                   {{true, {0, 1, Z}, 2000}, {true, {0, Z, Z}, 20000}, {false, {0, Z, Z}, 2000}},
                   false,
                   true,
                   {4000, 40000, 2000}},
        AdjustCase{"SourceOneVariantIgnoresSecondSource",
                   {meter::Metrix35, meter::Vc506, 0, 0},
                   {{true, {0, 1, Z}, 2000}, {true, {0, Z, Z}, 20000}},
                   true,
                   false,
                   {2000, 20000}},
        AdjustCase{"SourceOneVariantSeesMarkedFirstSource",
                   {meter::Metrix45, meter::Gdm705, 0, 0},
                   {{true, {1, Z, Z}, 4000}, {true, {0, Z, Z}, 20000}},
                   true,
                   true,
                   {4000, 40000}},
        AdjustCase{"ThirdSourceCountsForTheFullVariant",
                   {meter::Metrix35, meter::None, meter::Metrix375, 0},
                   {{true, {0, Z, 2}, 2000}},
                   false,
                   true,
                   {4000}},
        AdjustCase{"OtherCountsAreNeitherDoubledNorHalved",
                   {meter::Metrix35, meter::Vc506, 0, 0},
                   {{true, {1, Z, Z}, 4000}, {true, {0, Z, Z}, 40000}, {true, {0, Z, Z}, 0}},
                   false,
                   true,
                   {4000, 40000, 0}},
        AdjustCase{"NoMarkLeavesDoubledCountsAsTheyAre",
                   {meter::Metrix45, 0, 0, 0},
                   {{true, {0, Z, Z}, 40000}},
                   false,
                   false,
                   {40000}},
        AdjustCase{"FreeSlotOnMarkedPortDoesNotCount",
                   {meter::Vc506, meter::Metrix35, 0, 0},
                   {{false, {0, Z, Z}, 2000}, {true, {1, Z, Z}, 2000}},
                   false,
                   false,
                   {2000, 2000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GraphCounts, LargestSourceCountThenDoubledByAnotherGraphsFourThousandMeter) {
  Tables t;
  t.ports[0].meterType = meter::Metrix35;
  t.ports[1].meterType = meter::Metrix45;
  t.ports[2].meterType = meter::Vc506;
  GraphRecord& g = t.graphs[0];
  g.slotFree = false;
  g.source[0] = 0;
  g.source[1] = 1;
  // Only graph 0 is active here, so the Vc506 on port 2 has no reader and must not set the flag.
  // The larger of the two source counts, 20000, wins.
  updateGraphCounts(t, 0);
  EXPECT_EQ(g.displayCounts, 20000);
  EXPECT_EQ(g.sourceCounts, 20000);
  EXPECT_FALSE(t.uses4000Counts);

  t.graphs[1].slotFree = false;
  t.graphs[1].source[0] = 2;
  // Graph 1 now reads the Vc506, and updating graph 0 takes that into account. Its display range
  // doubles to 40000, while sourceCounts keeps the undoubled 20000.
  updateGraphCounts(t, 0);
  EXPECT_TRUE(t.uses4000Counts);
  EXPECT_EQ(g.displayCounts, 40000);
  EXPECT_EQ(g.sourceCounts, 20000);
}

// --- Graph new ---

TEST(GraphNew, AllSlotsTakenShowsNoGraphsLeftAndChangesNothing) {
  for (Language lang : {Language::English, Language::German}) {
    GraphFixture f;
    f.catalogue.applyLanguage(lang);
    for (int s = 0; s < kGraphCount; ++s) f.activate(s, 0, s);
    // A copy, not a reference, so the loop at the end compares against the state before the
    // command.
    const auto before = f.tables.graphs;
    EXPECT_FALSE(graphNew(f.context()));
    ASSERT_EQ(f.ui.boxes.size(), 1u);
    EXPECT_EQ(f.ui.boxes[0],
              lang == Language::German ? "Keine Graphen mehr frei\n" : "No Graphs left");
    EXPECT_EQ(f.dialogs.dialogRuns, 0);
    for (int s = 0; s < kGraphCount; ++s) EXPECT_EQ(f.tables.graphs[s].colour, before[s].colour);
  }
}

// Slot 0 is taken, so the graph goes to slot 1 and the dialog is told number 2.
TEST(GraphNew, StoresTheDialogIntoFirstFreeSlotAndRedraws) {
  GraphFixture f;
  f.activate(0, 0, 0);
  f.tables.ports[1].meterType = meter::Metrix35;
  f.tables.ports[2].meterType = meter::Vc506;
  f.dialogs.onDialog = [](GraphDialogModel& m) {
    m.clickPort(0, 1);
    m.clickCorrectionOp(0, op::Mul);
    m.editCorrection(0, "-2.5");
    m.clickPort(1, 2);  // operator 1 becomes "+"
    // Follows the port click because that click itself sets this operator; the stored record must
    // show Div.
    m.clickOperation(0, op::Div);
    return true;
  };
  ASSERT_TRUE(graphNew(f.context()));
  EXPECT_EQ(f.dialogs.lastGraphNumber, 2);
  const GraphRecord& g = f.tables.graphs[1];
  EXPECT_FALSE(g.slotFree);
  EXPECT_EQ(g.source[0], 1);
  EXPECT_EQ(g.source[1], 2);
  EXPECT_EQ(g.source[2], kNoSource);
  EXPECT_EQ(g.operation[0], op::Div);
  EXPECT_EQ(g.operation[1], op::None);
  EXPECT_EQ(g.correctionOp[0], op::Mul);
  EXPECT_FLOAT_EQ(g.correction[0], -2.5f);
  EXPECT_EQ(g.correctionOp[1], op::None);
  EXPECT_EQ(g.colour, 1);  // the lowest colour graph 1 does not use
  // The Vc506 brings the 4000, and the adjustment leaves it alone because only 2000 and 20000 are
  // doubled.
  EXPECT_EQ(g.displayCounts, 4000);
  EXPECT_EQ(g.sourceCounts, 4000);
  EXPECT_TRUE(f.tables.uses4000Counts);
  EXPECT_TRUE(f.tables.unitsDirty);
  EXPECT_EQ(f.bus.redraws, 1);
  EXPECT_TRUE(f.ui.boxes.empty());
}

// A cancelled dialog still redraws the chart once, but the slot stays free and the units are not
// marked dirty.
TEST(GraphNew, CancelRedrawsAndStoresNothing) {
  GraphFixture f;
  f.dialogs.onDialog = [](GraphDialogModel& m) {
    m.clickPort(0, 3);
    return false;
  };
  EXPECT_FALSE(graphNew(f.context()));
  EXPECT_TRUE(f.tables.graphs[0].slotFree);
  EXPECT_FALSE(f.tables.unitsDirty);
  EXPECT_EQ(f.bus.redraws, 1);
}

TEST(GraphNew, DuringMeasurementASourceWithoutMeterRefusesNamingGraphAndColumn) {
  GraphFixture f;
  f.measurementRunning = true;
  f.tables.ports[1].meterType = meter::Metrix35;  // only Com 2 has a meter
  f.dialogs.onDialog = [](GraphDialogModel& m) {
    // Column 0 gets port 1, which has a meter, and column 1 gets port 2, which has none. The
    // message counts both from 1: slot 0 is graph 1 and column 1 is meter 2.
    m.clickPort(0, 1);
    m.clickPort(1, 2);
    m.clickOperation(0, op::Div);
    return true;
  };
  EXPECT_FALSE(graphNew(f.context()));
  ASSERT_EQ(f.ui.boxes.size(), 1u);
  EXPECT_EQ(f.ui.boxes[0], "At graph 1the \n2. meter is not defined");
  EXPECT_TRUE(f.tables.graphs[0].slotFree);
  EXPECT_FALSE(f.tables.unitsDirty);
  EXPECT_EQ(f.bus.redraws, 0);

  // The same definition is taken without a running measurement.
  f.measurementRunning = false;
  // Works on the same fixture because the refusal left slot 0 free; the script simply plays again.
  EXPECT_TRUE(graphNew(f.context()));
}

TEST(GraphNew, ValidationNamesTheFirstColumnInGerman) {
  GraphFixture f;
  f.catalogue.applyLanguage(Language::German);
  f.measurementRunning = true;
  f.activate(0, 0, 0);
  f.activate(1, 0, 1);
  f.activate(2, 0, 2);
  // The script touches nothing, so the refusal concerns what the dialog is preset with. Slots 0 to
  // 2 are taken, which makes this graph 4.
  f.dialogs.onDialog = [](GraphDialogModel&) { return true; };  // Com 1 without a meter
  EXPECT_FALSE(graphNew(f.context()));
  ASSERT_EQ(f.ui.boxes.size(), 1u);
  EXPECT_EQ(f.ui.boxes[0], "Bei Kurve 4 ist\ndas 1. Messgerät nicht definiert!");
}

// --- Graph change ---

TEST(GraphChange, ChoosesTheGraphByHowManyExist) {
  {
    // Without an active graph the command only writes to status pane 0 and opens no dialog.
    GraphFixture f;
    EXPECT_FALSE(graphChange(f.context()));
    EXPECT_EQ(f.ui.panes[0], "No graph found");
    EXPECT_EQ(f.dialogs.dialogRuns, 0);
  }
  {
    GraphFixture f;
    // A single active graph is taken without asking. The script also checks that the dialog opens
    // with the stored source, port 2, already selected.
    f.activate(7, 2, 3);
    f.dialogs.onDialog = [](GraphDialogModel& m) {
      EXPECT_TRUE(m.portSelected(0, 2));
      return true;
    };
    EXPECT_TRUE(graphChange(f.context()));
    EXPECT_EQ(f.dialogs.chooserRuns, 0);
    EXPECT_EQ(f.dialogs.lastGraphNumber, 8);
  }
  {
    GraphFixture f;
    // From two graphs on the chooser runs first, and its slot 6 reaches the dialog as number 7.
    f.activate(5, 0, 0);
    f.activate(6, 1, 1);
    f.dialogs.onChooser = [](GraphChooserModel& m) {
      m.click(6);
      return true;
    };
    EXPECT_TRUE(graphChange(f.context()));
    EXPECT_EQ(f.dialogs.chooserRuns, 1);
    EXPECT_EQ(f.dialogs.lastGraphNumber, 7);
  }
}

// Both ways out return false, but only the cancel redraws. The count is cumulative, so the second
// 1 means that OK without a choice added none.
TEST(GraphChange, ChooserCancelRedrawsAndOkWithoutSelectionDoesNothing) {
  GraphFixture f;
  f.activate(0, 0, 0);
  f.activate(1, 1, 1);
  f.dialogs.onChooser = [](GraphChooserModel&) { return false; };
  EXPECT_FALSE(graphChange(f.context()));
  EXPECT_EQ(f.bus.redraws, 1);

  f.dialogs.onChooser = [](GraphChooserModel& m) {
    m.click(4);  // a free slot
    return true;
  };
  EXPECT_FALSE(graphChange(f.context()));
  EXPECT_EQ(f.bus.redraws, 1);
  EXPECT_EQ(f.dialogs.dialogRuns, 0);
}

// The refused zero does not stop the change: column two loses its correction operator and a box
// appears, yet the command returns true, stores the rest and redraws. The zero in column one, used
// with Add, passes without a box.
TEST(GraphChange, ZeroCorrectionInColumnTwoIsRefusedButColumnOneIsNot) {
  GraphFixture f;
  GraphRecord& g = f.activate(0, 0, 0);
  g.source[1] = 1;
  g.operation[0] = op::Add;
  f.dialogs.onDialog = [](GraphDialogModel& m) {
    m.clickCorrectionOp(0, op::Add);
    m.editCorrection(0, "0");
    m.clickCorrectionOp(1, op::Mul);
    m.editCorrection(1, "0");
    return true;
  };
  ASSERT_TRUE(graphChange(f.context()));
  ASSERT_EQ(f.ui.boxes.size(), 1u);
  EXPECT_EQ(f.ui.boxes[0], "0 is invalid");
  EXPECT_EQ(g.correctionOp[1], op::None);
  EXPECT_EQ(g.correctionOp[0], op::Add);
  EXPECT_TRUE(f.tables.unitsDirty);
  EXPECT_EQ(f.bus.redraws, 1);
}

// Three columns, three rules. operation[n] links column n to column n + 1, so dropping the meter
// of column 2 also clears operation[1].
TEST(GraphChange, CorrectionsOfNoneAndNoMeterColumns) {
  GraphFixture f;
  // A reference into the fixture's table, so the checks after the command read the record it
  // wrote.
  GraphRecord& g = f.activate(0, 0, 0);
  g.source[1] = 1;
  g.source[2] = 2;
  g.operation[0] = op::Add;
  g.operation[1] = op::Sub;
  g.correctionOp[0] = op::Mul;
  g.correction[0] = 3.0f;
  g.correctionOp[1] = op::None;  // "kein", with a value left from earlier
  g.correction[1] = 3.0f;
  g.correctionOp[2] = op::Mul;
  g.correction[2] = 3.0f;
  f.dialogs.onDialog = [](GraphDialogModel& m) {
    m.clickNoCorrection(0);
    m.editCorrection(1, "9");  // typed, but its operator stays "kein"
    m.clickNoMeter(2);
    return true;
  };
  ASSERT_TRUE(graphChange(f.context()));
  // Column 0 on "kein" stores 0; column 1 on "kein" keeps the stored value.
  EXPECT_EQ(g.correctionOp[0], op::None);
  EXPECT_FLOAT_EQ(g.correction[0], 0.0f);
  EXPECT_EQ(g.correctionOp[1], op::None);
  EXPECT_FLOAT_EQ(g.correction[1], 3.0f);
  // A column without a meter stores no source, operator or correction.
  EXPECT_EQ(g.source[2], kNoSource);
  EXPECT_EQ(g.operation[1], op::None);
  EXPECT_EQ(g.correctionOp[2], op::None);
  EXPECT_FLOAT_EQ(g.correction[2], 0.0f);
}

TEST(GraphChange, PreselectedFreeSlotIsWrittenAndStaysFree) {
  GraphFixture f;
  f.activate(0, 0, 0);
  f.activate(1, 0, 1);
  // Changing a free slot is allowed when the caller names it. With two active graphs the chooser
  // would otherwise run; the given slot 4 bypasses it.
  f.tables.graphs[4].source[0] = 2;
  f.dialogs.onDialog = [](GraphDialogModel& m) {
    m.clickPort(0, 3);
    return true;
  };
  ASSERT_TRUE(graphChange(f.context(), 4));
  EXPECT_EQ(f.dialogs.chooserRuns, 0);
  EXPECT_TRUE(f.tables.graphs[4].slotFree);
  EXPECT_EQ(f.tables.graphs[4].source[0], 3);
}

TEST(GraphChange, DuringMeasurementNothingIsStoredForAMissingMeter) {
  GraphFixture f;
  f.measurementRunning = true;
  f.tables.ports[0].meterType = meter::Metrix35;
  GraphRecord& g = f.activate(0, 0, 0);
  f.dialogs.onDialog = [](GraphDialogModel& m) {
    // Column 1 gets port 3, which has no meter. The check comes before the storing, so the record
    // still has no second source afterwards.
    m.clickPort(1, 3);
    return true;
  };
  EXPECT_FALSE(graphChange(f.context()));
  ASSERT_EQ(f.ui.boxes.size(), 1u);
  EXPECT_EQ(f.ui.boxes[0], "At graph 1the \n2. meter is not defined");
  EXPECT_EQ(g.source[1], kNoSource);
  EXPECT_FALSE(f.tables.unitsDirty);
}

// --- Graph delete ---

TEST(GraphDelete, SingleGraphIsDeletedAtOnceAndOnlyFreed) {
  // Deleting frees the slot and resets its colour, nothing more: source and counts stay in the
  // record. With one graph there is no chooser, and the command reports in the status pane without
  // sending a redraw.
  GraphFixture f;
  f.catalogue.applyLanguage(Language::German);
  GraphRecord& g = f.activate(3, 2, 5);
  g.displayCounts = 40000;
  EXPECT_TRUE(graphDelete(f.context()));
  EXPECT_EQ(f.dialogs.chooserRuns, 0);
  EXPECT_TRUE(g.slotFree);
  EXPECT_EQ(g.colour, kNoColour);
  EXPECT_EQ(g.source[0], 2);
  EXPECT_EQ(g.displayCounts, 40000);
  EXPECT_EQ(f.ui.panes[0], "Graph wurde gelöscht");
  EXPECT_EQ(f.bus.redraws, 0);
  EXPECT_TRUE(f.ui.boxes.empty());
}

// The same fixture runs through three states: no graph, a cancelled chooser that redraws but frees
// nothing, and a choice.
TEST(GraphDelete, NoneFoundChooserCancelAndChoice) {
  GraphFixture f;
  EXPECT_FALSE(graphDelete(f.context()));
  EXPECT_EQ(f.ui.panes[0], "No graph found");

  f.activate(0, 0, 0);
  f.activate(2, 1, 1);
  f.dialogs.onChooser = [](GraphChooserModel&) { return false; };
  EXPECT_FALSE(graphDelete(f.context()));
  EXPECT_EQ(f.bus.redraws, 1);
  EXPECT_FALSE(f.tables.graphs[0].slotFree);
  EXPECT_FALSE(f.tables.graphs[2].slotFree);

  f.dialogs.onChooser = [](GraphChooserModel& m) {
    m.click(2);
    return true;
  };
  EXPECT_TRUE(graphDelete(f.context()));
  // Only the chosen slot is freed; its neighbour in the chooser stays active.
  EXPECT_FALSE(f.tables.graphs[0].slotFree);
  EXPECT_TRUE(f.tables.graphs[2].slotFree);
  EXPECT_EQ(f.ui.panes[0], "Graph deletet");
}

}  // namespace
}  // namespace vq
