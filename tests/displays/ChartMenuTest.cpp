/*
 * Checks the chart's context menu with its commands, and the automatic scaling that the menu can
 * switch on or off for a graph. A command changes flags and scales or posts a message; the visible
 * effect comes with the next redraw, which runs autoScale() over the ring. That scan is skipped
 * while the ring position stays the same, unless a redraw message or the Automatic command asks
 * for it. Several tests therefore change ring slots directly, to tell a skipped scan from one that
 * ran.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "displays/ScaleMenu.h"
#include "displays/WindowId.h"
#include "tests/displays/ChartFixture.h"
#include "tests/displays/PlaybackFile.h"

namespace vq::chart_test {
namespace {

// Graphs in slots 0 (red) and 3 (blue) on automatic scales, a few samples.
struct TwoGraphs : ChartFixture {
  // The constructor does not redraw, so a test that needs the automatic scales in chartScale has
  // to call redraw() first.
  explicit TwoGraphs(Language lang = Language::German) : ChartFixture(2000, lang) {
    addGraph(0, 0);
    addGraph(3, 2);
    tables.graphs[0].chartAutoScale = true;
    tables.graphs[3].chartAutoScale = true;
    startSeries(1000);
    samples(3, [](int i) { return float(i + 4); });  // the newest value is 5.0
    size();
  }
};

// The set drops duplicates, so two commands sharing a number would make it smaller than the
// expected count. The paging commands are included because command() receives them through the
// same number.
TEST(ChartMenu, IdentifiersOfEverySlotAreDistinct) {
  std::set<int> ids;
  for (int g = 0; g < kGraphCount; ++g) {
    const ScaleCommandIds row = scaleCommandIds(g);
    for (int id : {row.automatic, row.fixed, row.current, row.plus, row.minus}) ids.insert(id);
  }
  ids.insert(kReadNextCommand);
  ids.insert(kReadBeforeCommand);
  EXPECT_EQ(ids.size(), 5u * kGraphCount + 2);
  EXPECT_EQ(*ids.begin(), 104);
  EXPECT_EQ(*ids.rbegin(), 163);
}

// The menu lists the slots in use, not all slots: item 1 belongs to slot 3. Its text counts from
// one and therefore says graph 4.
TEST(ChartMenu, ColourOutsideTheTableLeavesTheBracketsEmpty) {
  TwoGraphs f(Language::English);
  f.tables.graphs[3].colour = kNoColour;
  EXPECT_EQ(f.view.contextMenu()->items[1].text, "scaling graph 4 ()");
}

// Plus has to end automatic scaling as well as multiply the scale by ten; otherwise the following
// redraw would put back 100. At scale 1000 the value 0.1 gives 100 counts, the same as 1.0 at
// scale 100, so both reach the same y.
TEST(ChartMenu, PlusMovesTheCheckMarkToFixedAndDrawsTenTimesTaller) {
  TwoGraphs f;
  f.redraw();  // autoScale(): values up to 5.0 give the scale 100
  ASSERT_FLOAT_EQ(f.tables.graphs[0].chartScale, 100.0f);
  const int32_t before = f.view.valueToY(1.0f, 0);
  EXPECT_EQ(f.view.command(106), (ViewAction{1, true}));
  f.redraw();
  EXPECT_FLOAT_EQ(f.tables.graphs[0].chartScale, 1000.0f);
  EXPECT_EQ(f.view.valueToY(0.1f, 0), before);  // a tenth of the value reaches as high
  const MenuItem first = f.view.contextMenu()->items[0];
  EXPECT_FALSE(first.popup[0].checked);
  EXPECT_TRUE(first.popup[1].checked);
}

TEST(ChartMenu, NotShownInTheGraphicsModeWithoutAPlayback) {
  TwoGraphs f;
  ASSERT_TRUE(f.view.contextMenu());
  f.graphicsMode = true;
  EXPECT_FALSE(f.view.contextMenu());
}

// 2100 samples do not fit in the ring of 2000, so there is a second screen to read. The first
// screen offers only the step forward and the last only the step back. The command itself just
// posts a message and asks for no redraw.
TEST(ChartMenu, PagingItemsDuringAPlayback) {
  ChartFixture f(2000, Language::German);
  ASSERT_TRUE(startPlayback(f, 2100));
  auto menu = f.view.contextMenu();
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->items.size(), 3u);
  EXPECT_EQ(menu->items[0], (MenuItem{"Teilstück +", kReadNextCommand, false, {}}));
  EXPECT_EQ(menu->items[1].text, "Skalierung Kurve 1 (Rot)");
  EXPECT_EQ(menu->items[2], (MenuItem{"Achsen in Einheiten", kAxesInUnitsCommand, false, {}}));

  // Read next posts the load to the main frame, which loads the last screen.
  EXPECT_EQ(f.view.command(kReadNextCommand), (ViewAction{1, false}));
  EXPECT_EQ(f.bus.count<platform::msg::Playback>(WindowId::MainFrame), 1);
  // The test loads the screen itself, in the place of the main frame that would act on the
  // message.
  f.playback.loadScreen();
  ASSERT_FALSE(f.playback.moreToRead());
  menu = f.view.contextMenu();
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->items.size(), 3u);
  EXPECT_EQ(menu->items[0], (MenuItem{"Teilstück -", kReadBeforeCommand, false, {}}));

  EXPECT_EQ(f.view.command(kReadBeforeCommand), (ViewAction{1, false}));
  EXPECT_EQ(f.bus.count<platform::msg::Playback>(WindowId::MainFrame), 2);
}

// Unlike the graphics mode without a playback, which has no menu, this one has the two paging
// items, but neither scaling nor axis entries.
TEST(ChartMenu, GraphicsPlaybackOffersOnlyGraphPlusAndMinus) {
  ChartFixture f;
  f.addGraph(0, 0);
  ASSERT_TRUE(startPlayback(f, 0, 3));
  ASSERT_TRUE(f.graphicsMode);
  EXPECT_EQ(f.view.contextMenu(), (ContextMenu{{{"Graph +", kReadNextCommand, false, {}},
                                                {"Graph -", kReadBeforeCommand, false, {}}}}));
}

// autoScale() over the ring.
struct AutoScaleCase {
  const char* name;
  std::vector<std::pair<float, bool>> values;  // graph 0's value and valid flag per sample
  float scale;
};

void PrintTo(const AutoScaleCase& c, std::ostream* os) { *os << c.name; }

class ChartAutoScale : public ::testing::TestWithParam<AutoScaleCase> {};

// The flag and the value are set separately for each sample, so a case can hold a large value that
// must not count.
TEST_P(ChartAutoScale, LargestValidValueChoosesTheDecade) {
  const AutoScaleCase& c = GetParam();
  ChartFixture f;
  f.addGraph(0, 0);
  f.startSeries(1000);
  for (const auto& [value, valid] : c.values) {
    f.sample([&](SampleRecord& r) {
      r.graphValue[0] = value;
      r.graphValid[0] = valid;
    });
  }
  EXPECT_EQ(f.view.autoScale(), 1);
  EXPECT_FLOAT_EQ(f.tables.graphs[0].autoScale, c.scale);
}

// The scale is the largest power of ten that keeps the greatest magnitude within 2000 counts. For
// 5 that is 100, since 500 fits and 5000 does not; for -30 it is 10. 2000 still fits at 1, while
// 2001 drops to 0.1. Without a valid value nothing limits the scale, and it ends at 1e26.
INSTANTIATE_TEST_SUITE_P(
    Chart, ChartAutoScale,
    ::testing::Values(AutoScaleCase{"upTo5", {{1, true}, {5, true}, {-2, true}}, 100},
                      AutoScaleCase{"negative", {{-30, true}, {12, true}}, 10},
                      AutoScaleCase{"justBelowCounts", {{2000, true}}, 1},
                      AutoScaleCase{"countsPlusOne", {{2001, true}}, 0.1f},
                      AutoScaleCase{"invalidIgnored", {{5, true}, {90000, false}}, 100},
                      AutoScaleCase{"nanIgnored", {{5, true}, {NAN, true}}, 100},
                      AutoScaleCase{"noValidValue", {{7, false}}, 1e26f},
                      AutoScaleCase{"emptyRing", {}, 1e26f}),
    [](const auto& info) { return info.param.name; });

// autoScale is computed for a graph whatever its flags say; each flag only decides whether that
// view's own scale takes the result over. A fixed scale must come through unchanged, and a free
// slot is set back to 1.
TEST(ChartAutoScaleFlags, EachViewScaleFollowsItsOwnFlag) {
  ChartFixture f;
  f.addGraph(0, 0);
  f.addGraph(5, 1);
  GraphRecord& g = f.tables.graphs[0];
  g.chartAutoScale = false;
  g.chartScale = 3.0f;
  g.xyAutoScale = true;
  g.barAutoScale = false;
  g.barScale = 4.0f;
  g.pointerAutoScale = true;
  f.tables.graphs[2].autoScale = 7.0f;  // a free slot
  f.startSeries(1000);
  f.sample(5.0f);
  f.view.autoScale();
  EXPECT_FLOAT_EQ(g.autoScale, 100);
  EXPECT_FLOAT_EQ(g.chartScale, 3);
  EXPECT_FLOAT_EQ(g.xyScale, 100);
  EXPECT_FLOAT_EQ(g.barScale, 4);
  EXPECT_FLOAT_EQ(g.pointerScale, 100);
  EXPECT_FLOAT_EQ(f.tables.graphs[2].autoScale, 1.0f);
  EXPECT_FLOAT_EQ(f.tables.graphs[5].autoScale, 100);
}

// The marker and one sample fill slots 0 and 1. If slot 1500 counted, its 50 would give the scale
// 10 in place of 100.
TEST(ChartAutoScaleFlags, OnlyTheEntriesCountAndOnlyANewPositionRecomputes) {
  ChartFixture f;
  f.addGraph(0, 0);
  f.startSeries(1000);
  f.sample(5.0f);
  // A slot beyond the entries, left from an earlier run, is not shown and does not count.
  f.tables.ring.slot(1500).graphValue[0] = 50.0f;
  f.tables.ring.slot(1500).graphValid[0] = true;
  f.tables.ring.contentsChanged();
  f.view.autoScale();
  EXPECT_FLOAT_EQ(f.tables.graphs[0].autoScale, 100);
  f.tables.ring.slot(1).graphValue[0] = 500.0f;
  f.tables.ring.contentsChanged();
  f.view.autoScale();
  EXPECT_FLOAT_EQ(f.tables.graphs[0].autoScale, 100);  // the position has not moved
  // The new sample moves the position, so the whole filled part is scanned again and the 500 put
  // into slot 1 is found: 500 fits at scale 1, but 5000 would not.
  f.sample(5.0f);
  f.view.autoScale();
  EXPECT_FLOAT_EQ(f.tables.graphs[0].autoScale, 1);
}

// A Restart leaves the last run's samples in the slots behind the new marker: the new run's
// scale comes from its own samples.
TEST(ChartAutoScaleFlags, ARestartForgetsTheSamplesOfTheRunBefore) {
  ChartFixture f;
  f.addGraph(0, 0);
  f.startSeries(1000);
  // These values need the scale 1. If any of them still counted after the second startSeries(),
  // the 5.0 could not bring the scale to 100.
  for (int i = 0; i < 20; ++i) f.sample(500.0f);
  f.view.autoScale();
  ASSERT_FLOAT_EQ(f.tables.graphs[0].autoScale, 1);
  f.startSeries(1000);
  f.sample(5.0f);
  f.view.autoScale();
  EXPECT_FLOAT_EQ(f.tables.graphs[0].autoScale, 100);
}

// Every full playback page leaves the ring at the same position, so the position alone cannot tell
// that the entries are new: the page's redraw (msg::Redraw) scales them anew.
TEST(ChartAutoScaleFlags, EveryPlaybackPageGetsItsOwnScale) {
  // The file holds 2000 samples one second apart for a ring of 1000, with 5.0 in the first half
  // and 500 in the second, so the pages need different scales.
  ChartFixture f(1000);
  std::string file = "U 01/15/03 10:00:00   0  1000\nC 1 1\n";
  file += platform::formatString(
      Language::English, "K 1 1 256 256 0 0 0 0 0 0 %12.4e %12.4e %12.4e V\n", 1.0, 1.0, 1.0);
  for (int i = 1; i <= 2000; ++i) {
    file +=
        platform::formatString(Language::English, "M 01/15/03 %02d:%02d:%02d   0 1 %8.4e    V\n",
                               10 + i / 3600, i / 60 % 60, i % 60, i <= 1000 ? 5.0 : 500.0);
  }
  f.files.setContent(kPlaybackPath, file);
  ASSERT_TRUE(f.playback.readStart(std::string(kPlaybackPath)));
  f.size();
  // The message has to come before the redraw: it is what makes the redraw scan again at an
  // unchanged position.
  const auto pageScale = [&] {
    EXPECT_TRUE(f.update(platform::msg::Redraw{}).invalidate);
    f.redraw();
    return f.tables.graphs[0].autoScale;
  };
  const int32_t firstPosition = f.tables.ring.position();
  const float first = pageScale();
  f.playback.readNext();
  f.playback.loadScreen();
  // Without equal positions the test would prove nothing, as a moved position causes a new scan by
  // itself.
  ASSERT_EQ(f.tables.ring.position(), firstPosition);
  const float second = pageScale();
  EXPECT_FLOAT_EQ(second, first / 100);  // 500 in place of 5
  // Going back checks that the scale can also rise again, from 1 to 100.
  f.playback.readBefore();
  f.playback.loadScreen();
  EXPECT_FLOAT_EQ(pageScale(), first);
}

// Automatic keeps the scale until the redraw, which takes the automatic one though no sample came.
TEST(ChartAutoScaleFlags, AutomaticScalesAtTheRedrawWithoutANewSample) {
  ChartFixture f;
  f.addGraph(0, 0);
  f.startSeries(1000);
  f.sample(5.0f);
  f.size();
  f.redraw();
  GraphRecord& graph = f.tables.graphs[0];
  ASSERT_FLOAT_EQ(graph.autoScale, 100);
  // 2.5 is no power of ten, so it cannot be mistaken for an automatic result when the command is
  // checked to leave it alone.
  graph.chartScale = 2.5f;
  f.tables.ring.slot(1).graphValue[0] = 500.0f;  // the position stays
  f.tables.ring.contentsChanged();
  EXPECT_EQ(f.view.command(scaleCommandIds(0).of(ScaleCommand::Automatic)), (ViewAction{1, true}));
  EXPECT_FLOAT_EQ(graph.chartScale, 2.5f);
  f.redraw();
  EXPECT_FLOAT_EQ(graph.autoScale, 1);
  EXPECT_FLOAT_EQ(graph.chartScale, 1);
}

}  // namespace
}  // namespace vq::chart_test
