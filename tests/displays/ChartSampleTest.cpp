/*
 * Checks how the chart view answers view updates: what it draws, where its cursor goes next and
 * whether it asks for a redraw. A case fills the ring through ChartFixture, redraws, adds a sample
 * and sends NewSample, which carries no value itself, so the entry must be in the ring first. The
 * expectations then see the drawing of the last update or redraw alone. At chart scale 1 a value
 * lands at y = 184 - value * 184 / 2000, so 500 gives 138 and 1000 gives 92. A table of messages
 * at the end covers status panes and message boxes.
 */
#include <gtest/gtest.h>

#include "tests/PrintLanguage.h"
#include "tests/displays/ChartFixture.h"

namespace vq::chart_test {
namespace {

// Two graphs (red in slot 0, blue in slot 2), a start marker and two samples, redrawn: the
// drawing cursor stands on slot 2 at x = 30 and the next sample goes to x = 31.
struct Drawn : ChartFixture {
  // Both graphs take each sampled value, so the last one, 500, leaves them at y = 138, where the
  // next segments start. The redraw comes last, with all three entries in the ring, so a case that
  // adds one sample sees one new column.
  Drawn() {
    addGraph(0, 0);
    addGraph(2, 2);
    startSeries(1000);
    sample(0);
    sample(500);
    size();
    redraw();
  }
};

TEST(ChartSample, NewColumnDrawsOneLinePerGraphAndTheLegend) {
  Drawn f;
  ASSERT_EQ(f.view.nextIndex(), 2);
  ASSERT_EQ(f.view.nextX(), 31);
  f.sample(1000);
  EXPECT_EQ(f.update(platform::msg::NewSample{}), (ViewAction{1, false}));
  EXPECT_EQ(f.segments(kRed), (std::vector<LineCall>{{{30, 138}, {31, 92}, kRed}}));
  EXPECT_EQ(f.segments(kBlue), (std::vector<LineCall>{{{30, 138}, {31, 92}, kBlue}}));
  const std::vector<TextCall> legend = f.textsAt(kLegendY);
  // Each value text is 77 wide, so two end at x = 154 and blanks 14 wide fill the rest up to 600.
  // The + 13 rounds the division up: 459 / 14 gives 32 blanks, the last one from 588 to 602, so no
  // old text is left at the right edge.
  ASSERT_EQ(legend.size(), 2u + (600 - 154 + 13) / 14);
  EXPECT_EQ(legend[0], (TextCall{{0, kLegendY}, "   1.00 KV ", kRed, {14, 400}}));
  EXPECT_EQ(legend[1], (TextCall{{77, kLegendY}, "   1.00 KV ", kBlue, {14, 400}}));
  for (std::size_t i = 2; i < legend.size(); ++i) {
    EXPECT_EQ(legend[i],
              (TextCall{{154 + 14 * int32_t(i - 2), kLegendY}, "  ", kBlack, {14, 400}}));
  }
  // The series starts at 10:00:00 with a sample every second, and this is the third.
  EXPECT_EQ(f.ui.statusText(3), "01/15/03 10:00:03");
  EXPECT_EQ(f.view.nextIndex(), 3);
  EXPECT_EQ(f.view.nextX(), 32);
}

// The new line starts from the nearest earlier sample, and a graph without a valid value there
// gets neither a line nor a legend text. The cases change the ring after the redraw, so what was
// drawn before is not affected.
TEST(ChartSample, PredecessorRules) {
  struct Case {
    const char* name;
    std::function<void(Drawn&)> arrange;  // after the redraw, before the new sample
    std::vector<LineCall> red;
    std::vector<std::string> legend;  // value texts before the blanks
  };
  const std::vector<Case> cases = {
      {"a marker in between is skipped",
       [](Drawn& f) {
         // The marker takes slot 3 and column 31. The new sample is drawn at x = 32, and its line
         // starts at x = 31 but with the value of slot 2, 500, hence y = 138.
         f.marker(2000);
         f.update(platform::msg::RateMarker{});
       },
       {{{31, 138}, {32, 92}, kRed}},
       {"   1.00 KV ", "   1.00 KV "}},
      {"an invalid predecessor leaves the graph out",
       [](Drawn& f) { f.tables.ring.slot(2).graphValid[0] = false; },
       {},
       {"   1.00 KV "}},
  };
  for (const Case& c : cases) {
    Drawn f;
    c.arrange(f);
    f.sample(1000);
    f.update(platform::msg::NewSample{});
    EXPECT_EQ(f.segments(kRed), c.red) << c.name;
    std::vector<std::string> legend;
    // The blanks are left out because their number depends on how many value texts come before
    // them.
    for (const TextCall& t : f.textsAt(kLegendY))
      if (t.text != "  ") legend.push_back(t.text);
    EXPECT_EQ(legend, c.legend) << c.name;
  }
}

// A new column on a labelled minute (10:02:00) gets one grid line and one clock label, however
// many graphs draw in it, and none when no graph does.
TEST(ChartSample, TimeMarkOncePerColumn) {
  struct Case {
    const char* name;
    std::vector<int> invalidPredecessors;
    std::size_t marks;
  };
  for (const Case& c :
       {Case{"both graphs", {}, 1}, Case{"one graph", {2}, 1}, Case{"no graph", {0, 2}, 0}}) {
    Drawn f;
    // Slot 2 is the predecessor of the new column, so clearing its flag keeps that graph from
    // drawing there.
    for (int g : c.invalidPredecessors) f.tables.ring.slot(2).graphValid[g] = false;
    // Two samples have brought the clock to 10:00:02. With 117 seconds more and the one second of
    // the next sample, the new column falls on 10:02:00.
    f.clock.advance(std::chrono::seconds(117));
    f.sample(1000);
    f.update(platform::msg::NewSample{});
    const std::vector<LineCall> lines = f.verticals(kGrey);
    EXPECT_EQ(lines.size(), c.marks) << c.name;
    for (const LineCall& l : lines) EXPECT_EQ(l, (LineCall{{31, 1}, {31, kPlotHeight}, kGrey}));
    EXPECT_EQ(f.textsAt(kPlotHeight).size(), c.marks) << c.name;
  }
}

// Searching back from slot 1 meets only the start marker in slot 0. One step further would wrap
// round to slot 1999, whose value 2000 would start a false line at y = 0. Without a predecessor
// the sample is drawn as a single pixel instead.
TEST(ChartSample, FirstSampleAfterTheStartMarkerHasNoPredecessorBeforeTheRing) {
  ChartFixture f;
  f.addGraph(0, 0);
  // What an earlier, longer run left in the last slot: not one of the ring's entries now.
  SampleRecord& stale = f.tables.ring.slot(1999);
  stale.kind = entry::Sample;
  stale.graphValue[0] = 2000;
  stale.graphValid[0] = true;
  f.startSeries(1000);
  f.size();
  f.redraw();
  f.sample(500);
  f.update(platform::msg::NewSample{});
  EXPECT_EQ(f.canvas.pixels(), (std::vector<platform::testing::PixelCall>{{{kLeft, 138}, kRed}}));
  EXPECT_EQ(f.view.nextIndex(), 1);
  // Each new column goes on from the one before, never from the stale slot.
  f.sample(500);
  EXPECT_EQ(f.update(platform::msg::NewSample{}), (ViewAction{}));
  EXPECT_EQ(f.segments(kRed), (std::vector<LineCall>{{{28, 138}, {29, 138}, kRed}}));
  f.sample(1000);
  EXPECT_EQ(f.update(platform::msg::NewSample{}), (ViewAction{}));
  EXPECT_EQ(f.segments(kRed), (std::vector<LineCall>{{{29, 138}, {30, 92}, kRed}}));
  EXPECT_EQ(f.view.nextIndex(), 3);
}

// Full scale is 2000 counts: 2001 is still drawn and 2002 asks for a redraw. The last case puts
// the value off the scale in the predecessor, since both ends of the line must fit.
TEST(ChartSample, ValueOffTheScaleAsksForARedrawThatRescales) {
  struct Case {
    float previous, value;
    ViewAction action;
  };
  for (const Case& c :
       {Case{500, 2001, {1, false}}, Case{500, 2002, {1, true}}, Case{-2002, 500, {1, true}}}) {
    Drawn f;
    f.tables.ring.slot(2).graphValue[0] = c.previous;
    f.sample(c.value);
    EXPECT_EQ(f.update(platform::msg::NewSample{}), c.action) << c.previous << " " << c.value;
    // The redraw paints the whole column, so the update draws nothing, not even for the blue
    // graph, whose values may be on the scale.
    if (c.action.invalidate) {
      EXPECT_TRUE(f.canvas.lines().empty());
    }
  }
  // With automatic scaling the redraw brings the value back on the scale.
  Drawn f;
  // Switched on after the first redraw, so the scale changes in the redraw that follows the
  // update.
  f.tables.graphs[0].chartAutoScale = true;
  f.sample(3000);
  ASSERT_TRUE(f.update(platform::msg::NewSample{}).invalidate);
  f.redraw();
  EXPECT_FLOAT_EQ(f.tables.graphs[0].chartScale, 0.1f);
  EXPECT_EQ(f.segments(kRed).back().to, (Point{31, 156}));  // 184 - 3000 * 184 / 2000 / 10
}

// The ring has not moved on since the redraw, so a second line for slot 2 would be wrong. The
// cursor stays where it is, and the action has 0 where a drawn column gives 1.
TEST(ChartSample, NotificationWithoutANewSlotDrawsNothing) {
  Drawn f;
  EXPECT_EQ(f.update(platform::msg::NewSample{}), (ViewAction{0, false}));
  EXPECT_TRUE(f.canvas.lines().empty());
  EXPECT_TRUE(f.textsAt(kLegendY).empty());
  EXPECT_EQ(f.view.nextIndex(), 2);
  EXPECT_EQ(f.view.nextX(), 31);
}

TEST(ChartSample, RightEdgeMovesTheViewOnByTheJumpWidth) {
  ChartFixture f;
  f.addGraph(0, 0);
  f.startSeries(1000);
  f.samples(2, [](int) { return 0.0f; });
  f.size();
  f.redraw();
  ASSERT_EQ(f.view.nextX(), 31);
  // Ends with the cursor on kPlotRight, one past the last column that can be drawn.
  while (f.view.nextX() < kPlotRight) {
    f.sample(0);
    ASSERT_FALSE(f.update(platform::msg::NewSample{}).invalidate) << f.view.nextX();
  }
  // The scroll position depends on how many columns the loop drew, so the jump is checked against
  // the value before it.
  const int32_t barBefore = f.view.horizontalBar().position();
  f.sample(0);
  EXPECT_EQ(f.update(platform::msg::NewSample{}), (ViewAction{0, true}));
  EXPECT_TRUE(f.canvas.lines().empty());
  EXPECT_EQ(f.view.hScroll(), barBefore + kJump);
  EXPECT_EQ(f.view.horizontalBar().position(), barBefore + kJump);
  // The sample that the update left undrawn appears now, at kPlotRight - kJump, with the cursor
  // one column further on.
  f.redraw();
  EXPECT_EQ(f.view.nextX(), kPlotRight - kJump + 1);
  EXPECT_EQ(f.segments(kRed).back().to.x, kPlotRight - kJump);
}

TEST(ChartSample, MarkerColumn) {
  {
    Drawn f;
    // No marker entry is put into the ring here, so the column and the cursor's step come from the
    // message alone.
    EXPECT_EQ(f.update(platform::msg::RateMarker{}), (ViewAction{1, false}));
    EXPECT_EQ(f.canvas.lines(), (std::vector<LineCall>{{{31, 1}, {31, kPlotHeight}, kMarkerRed}}));
    EXPECT_EQ(f.view.nextX(), 32);
    EXPECT_EQ(f.view.nextIndex(), 3);
  }
  {
    Drawn f;
    // A held chart draws nothing and keeps its column, yet the action is the same as for a drawn
    // marker.
    f.chartHeld = true;
    EXPECT_EQ(f.update(platform::msg::RateMarker{}), (ViewAction{1, false}));
    EXPECT_TRUE(f.canvas.calls().empty());
    EXPECT_EQ(f.view.nextX(), 31);
  }
  {
    // The last plot column: the marker takes it and the view redraws.
    ChartFixture f;
    f.addGraph(0, 0);
    f.startSeries(1000);
    f.samples(2, [](int) { return 0.0f; });
    f.size();
    f.redraw();
    // Stops one column earlier than the right edge case, so there is still room for the marker.
    // Its action is {1, true}, where a sample that finds no room gives {0, true}.
    while (f.view.nextX() < kPlotRight - 1) {
      f.sample(0);
      f.update(platform::msg::NewSample{});
    }
    ASSERT_EQ(f.view.nextX(), kPlotRight - 1);
    EXPECT_EQ(f.update(platform::msg::RateMarker{}), (ViewAction{1, true}));
  }
}

struct ViewUpdateCase {
  const char* name;
  platform::Message message;
  Language lang;
  std::string pane0;  // empty: not set
  std::string pane3;  // empty: not set
  std::string box;    // empty: no message box
  ViewAction action;
};

// GoogleTest finds this function by the argument's type and uses it to show a failing case. It has
// to stay in the namespace of the struct.
void PrintTo(const ViewUpdateCase& c, std::ostream* os) {
  *os << c.name << ' ';
  PrintTo(c.lang, os);
}

class ChartViewUpdate : public ::testing::TestWithParam<ViewUpdateCase> {};

TEST_P(ChartViewUpdate, StatusTextsMessageBoxesAndRedraw) {
  const ViewUpdateCase& c = GetParam();
  // The chart has a size but no graphs and no series, so the texts depend on the message, the
  // language and the clock alone.
  ChartFixture f(2000, c.lang);
  f.size();
  EXPECT_EQ(f.update(c.message), c.action);
  std::vector<platform::testing::StatusCall> expected;
  // No row sets both panes, so the order of these two lines is not itself tested.
  if (!c.pane3.empty()) expected.push_back({3, c.pane3});
  if (!c.pane0.empty()) expected.push_back({0, c.pane0});
  const auto history = f.ui.statusHistory();
  // The whole history is compared, so a text that is set twice or in a wrong pane fails too. The
  // size is asserted first because the loop indexes both lists.
  ASSERT_EQ(history.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(history[i].pane, expected[i].pane);
    EXPECT_EQ(history[i].text, expected[i].text);
  }
  const auto boxes = f.ui.messageBoxes();
  if (c.box.empty()) {
    EXPECT_TRUE(boxes.empty());
  } else {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.box);
    EXPECT_EQ(boxes[0].buttons, platform::Buttons::Ok);
  }

  // Nothing at all while the main window is minimised.
  f.ui.clearRecords();
  // The last argument marks the main window as minimised. Even Redraw, which otherwise gives {1,
  // true}, gives {1, false} here.
  EXPECT_EQ(f.view.viewUpdate(c.message, f.canvas, true), (ViewAction{1, false}));
  EXPECT_TRUE(f.ui.statusHistory().empty());
  EXPECT_TRUE(f.ui.messageBoxes().empty());
}

constexpr Language E = Language::English;
constexpr Language D = Language::German;
namespace msg = platform::msg;

// An error message without a text of its own gets one in the current language, while a given text
// is shown unchanged, line break included. StatusText fills the pane only; StatusBox also opens a
// box.
INSTANTIATE_TEST_SUITE_P(
    Chart, ChartViewUpdate,
    ::testing::Values(
        ViewUpdateCase{"NewSample", msg::NewSample{}, E, "", "01/15/03 10:00:00", "", {1, false}},
        ViewUpdateCase{"NewSample", msg::NewSample{}, D, "", "15.01.2003 10:00:00", "", {1, false}},
        ViewUpdateCase{
            "OutputError", msg::OutputError{}, E, "Output error", "", "Output error", {1, false}},
        ViewUpdateCase{
            "OutputError", msg::OutputError{}, D, "Ausgabefehler", "", "Ausgabefehler", {1, false}},
        ViewUpdateCase{"OutputErrorOfAPort",
                       msg::OutputError{"Output error\nPort : 2"},
                       E,
                       "Output error\nPort : 2",
                       "",
                       "Output error\nPort : 2",
                       {1, false}},
        ViewUpdateCase{
            "InputError", msg::InputError{}, E, "Input error", "", "Input error", {1, false}},
        ViewUpdateCase{
            "WriteError", msg::WriteError{}, E, "Write error", "", "Write error", {1, false}},
        ViewUpdateCase{
            "StatusText", msg::StatusText{"Invalid Value"}, E, "Invalid Value", "", "", {1, false}},
        ViewUpdateCase{"StatusBox",
                       msg::StatusBox{"No answer from COM2"},
                       E,
                       "No answer from COM2",
                       "",
                       "No answer from COM2",
                       {1, false}},
        ViewUpdateCase{"Redraw", msg::Redraw{}, E, "", "01/15/03 10:00:00", "", {1, true}},
        // A message that is no view update leaves the chart alone.
        ViewUpdateCase{"Evaluate", msg::Evaluate{}, E, "", "", "", {1, false}}),
    [](const auto& info) {
      // GoogleTest needs names that are unique and made of letters, digits and underscores. The
      // index keeps them unique when a name and language repeat, as in NewSampleEnglish_0.
      return std::string(info.param.name) +
             (info.param.lang == Language::German ? "German" : "English") + "_" +
             std::to_string(info.index);
    });

}  // namespace
}  // namespace vq::chart_test
