/*
 * Checks how the chart view turns a pane size into fonts, margins, plot area and scroll bar
 * ranges, and where it then puts grid lines and values. Zoom, percentage and counts are set on the
 * fixture before the size is sent, because the layout is derived from them at that moment. The
 * checks then read the layout, the bars or the calls the canvas recorded. Most expected positions
 * rest on the plot height of 368 pixels, so a change to font or margins moves them all.
 */
#include <gtest/gtest.h>

#include "tests/displays/ChartFixture.h"

namespace vq::chart_test {
namespace {

// The numbers depend on each other. With characters 7 wide and 16 high, the margin of 28 is four
// characters, 600 - 2 * 28 leaves 544 columns, and 400 - 2 * 16 leaves a plot height of 368. The
// jump is 10 percent of plotRight: 57.2, cut to 57.
TEST(ChartLayout, SizeChangeOf600By400) {
  ChartFixture f;
  f.settings.traceBackPercent = 10;
  const ViewAction action = f.view.onSize(600, 400, f.canvas);
  EXPECT_TRUE(action.invalidate);
  const ChartLayout& l = f.view.layout();
  EXPECT_EQ(f.view.fontHeight(), 14);
  EXPECT_EQ(f.view.axisFont(), (platform::FontSpec{14, 400}));
  EXPECT_EQ(f.view.legendFont(), (platform::FontSpec{14, 700}));
  EXPECT_EQ(l.charWidth, 7);
  EXPECT_EQ(l.textHeight, 16);
  EXPECT_EQ(l.leftMargin, 28);
  EXPECT_EQ(l.plotRight, 572);
  EXPECT_EQ(l.columns, 544);
  EXPECT_EQ(l.plotHeight, 368);
  EXPECT_EQ(l.legendY, 384);
  EXPECT_EQ(l.scaledHeight, 368);
  EXPECT_EQ(l.jumpWidth, 57);
  // onSize() also writes its results back to the settings, not only to the layout.
  EXPECT_EQ(f.settings.chartPaneWidth, 600);
  EXPECT_EQ(f.settings.plotHeight, 368);
  // The axis font is measured, not the default font.
  EXPECT_EQ(f.canvas.state().font, (platform::FontSpec{14, 400}));
  EXPECT_EQ(f.view.horizontalBar().total(), 2000);
  EXPECT_EQ(f.view.horizontalBar().page(), 600);
  EXPECT_EQ(f.view.verticalBar().total(), 399);

  // The full redraw lays out again and keeps the last pixel row in the range.
  f.redraw();
  EXPECT_EQ(f.view.verticalBar().total(), 400);
  EXPECT_EQ(f.view.layout(), l);
}

// The expected heights match the diagonal divided by 50, cut to an integer and then limited. 360
// by 270 has the diagonal 450 and gives 9; 719 by 959 stays just under 1200 and gives 23.
TEST(ChartLayout, FontHeightFollowsTheDiagonalWithin8To24) {
  struct Case {
    int32_t cx, cy, height;
  };
  for (const Case& c : {Case{300, 300, 8}, Case{449, 0, 8}, Case{360, 270, 9}, Case{600, 400, 14},
                        Case{719, 959, 23}, Case{720, 960, 24}, Case{1920, 1080, 24}}) {
    EXPECT_EQ(chartFontHeight(c.cx, c.cy), c.height) << c.cx << " x " << c.cy;
  }
}

// Zoom multiplies the whole pane height before the two text lines come off: 400 * 2.5 - 32 = 968.
// The visible plot height stays at 368. Half of plotRight 572 gives the jump of 286.
TEST(ChartLayout, ZoomScalesTheValueRangeAndJumpFollowsThePercentage) {
  ChartFixture f;
  f.settings.zoomFactor = 2.5f;
  f.settings.traceBackPercent = 50;
  f.size();
  EXPECT_EQ(f.view.layout().scaledHeight, 1000 - 32);
  EXPECT_EQ(f.view.layout().plotHeight, 368);
  EXPECT_EQ(f.view.layout().jumpWidth, 286);
  EXPECT_EQ(f.view.verticalBar().total(), 999);
}

// With the flag set, onSize() must leave layout and settings at zero and not touch the canvas, not
// even to measure a font.
TEST(ChartLayout, WhileThePanesAreCreatedOnlyTheFontsAreChosen) {
  ChartFixture f;
  f.view.setPanesBeingCreated(true);
  const ViewAction action = f.view.onSize(600, 400, f.canvas);
  EXPECT_FALSE(action.invalidate);
  EXPECT_EQ(f.view.axisFont(), (platform::FontSpec{14, 400}));
  EXPECT_EQ(f.view.layout().leftMargin, 0);
  EXPECT_EQ(f.settings.chartPaneWidth, 0);
  EXPECT_TRUE(f.canvas.calls().empty());
}

// The rows stand in drawing order, from top to bottom, because the recorded calls are compared as
// whole lists.
struct GridCase {
  const char* name;
  float zoom;
  bool uses4000;
  Language lang;
  int32_t vScroll;
  std::vector<std::pair<int32_t, std::string>> rows;  // y and label of each grid line
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class ValueGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(ValueGrid, LinesAndLabelsOnBothSides) {
  const GridCase& c = GetParam();
  ChartFixture f(2000, c.lang);
  f.settings.zoomFactor = c.zoom;
  f.tables.uses4000Counts = c.uses4000;
  f.size();
  if (c.vScroll > 0) {
    // A scroll code alone does not change vScroll(); the position is taken over at EndScroll, so
    // both calls are needed.
    f.view.verticalScroll(ScrollCode::ThumbPosition, c.vScroll);
    f.view.verticalScroll(ScrollCode::EndScroll, 0);
    ASSERT_EQ(f.view.vScroll(), c.vScroll);
  }
  f.redraw();  // empty ring: the grid only

  std::vector<LineCall> expectedLines;
  std::vector<TextCall> expectedTexts;
  // Each row gives one line and two labels, left before right. The labels start 8 pixels above the
  // line, half the text height of 16, which centres them on it.
  for (const auto& [y, label] : c.rows) {
    expectedLines.push_back({{kLeft, y}, {kPlotRight - 1, y}, kGrey});
    expectedTexts.push_back({{0, y - 8}, label, kBlack, {14, 400}});
    expectedTexts.push_back({{kPlotRight, y - 8}, label, kBlack, {14, 400}});
  }
  EXPECT_EQ(f.canvas.lines(), expectedLines);
  EXPECT_EQ(f.canvas.texts(), expectedTexts);
}

// The label step shrinks as the zoom grows: 1.0, 0.5, 0.2, 0.1. At zoom 2 the range is 2 * 400 -
// 32 = 768 pixels for -2.0 to 2.0, so 1.5 lies at 384 - 1.5 * 192 = 96. Scrolling by 100 moves the
// line for 1.0 from 192 to 92.
INSTANTIATE_TEST_SUITE_P(
    Chart, ValueGrid,
    ::testing::Values(
        GridCase{
            "zoom1", 1.0f, false, Language::English, 0, {{92, "1.0"}, {184, "0.0"}, {276, "-1.0"}}},
        GridCase{
            "german", 1.0f, false, Language::German, 0, {{92, "1,0"}, {184, "0,0"}, {276, "-1,0"}}},
        GridCase{"counts4000",
                 1.0f,
                 true,
                 Language::English,
                 0,
                 {{46, "3.0"},
                  {92, "2.0"},
                  {138, "1.0"},
                  {184, "0.0"},
                  {230, "-1.0"},
                  {276, "-2.0"},
                  {322, "-3.0"}}},
        GridCase{
            "zoom2", 2.0f, false, Language::English, 0, {{96, "1.5"}, {192, "1.0"}, {288, "0.5"}}},
        GridCase{"zoom4",
                 4.0f,
                 false,
                 Language::English,
                 0,
                 {{78, "1.8"}, {156, "1.6"}, {235, "1.4"}, {313, "1.2"}}},
        GridCase{"zoom8",
                 8.0f,
                 false,
                 Language::English,
                 0,
                 {{79, "1.9"}, {158, "1.8"}, {237, "1.7"}, {316, "1.6"}}},
        GridCase{"scrolled",
                 2.0f,
                 false,
                 Language::English,
                 100,
                 {{92, "1.0"}, {188, "0.5"}, {284, "0.0"}}},
        // A zoom far below 1 (a hand-edited profile) leaves no value range: no endless loop.
        GridCase{"noRange", 0.05f, false, Language::English, 0, {}}),
    [](const auto& info) { return info.param.name; });

// The value times the scale is set against the counts, shifted by the scroll position and limited
// to 0 to 368. For 5.0 with scale 100, 500 of 2000 counts is a quarter of the upper half: 184 - 46
// = 138. At zoom 2, -1000 would lie at 576 - 100 = 476 and is held at 368.
TEST(ValueToY, ValuesAgainstScaleCountsZoomAndScroll) {
  struct Case {
    float value, scale;
    int32_t counts;
    float zoom;
    int32_t vScroll, y;
  };
  for (const Case& c : {Case{0, 1, 2000, 1, 0, 184}, Case{2000, 1, 2000, 1, 0, 0},
                        Case{-2000, 1, 2000, 1, 0, 368}, Case{1000, 1, 2000, 1, 0, 92},
                        Case{5000, 1, 2000, 1, 0, 0}, Case{-5000, 1, 2000, 1, 0, 368},
                        Case{5.0f, 100, 2000, 1, 0, 138}, Case{2000, 1, 4000, 1, 0, 92},
                        // zoom 2: the range is 768 high, value 0 at 384
                        Case{0, 1, 2000, 2, 100, 284}, Case{1000, 1, 2000, 2, 100, 92},
                        Case{2000, 1, 2000, 2, 100, 0}, Case{-1000, 1, 2000, 2, 100, 368}}) {
    ChartFixture f;
    f.settings.zoomFactor = c.zoom;
    f.addGraph(0, 0, c.counts);
    f.tables.graphs[0].chartScale = c.scale;
    f.size();
    if (c.vScroll > 0) {
      f.view.verticalScroll(ScrollCode::ThumbPosition, c.vScroll);
      f.view.verticalScroll(ScrollCode::EndScroll, 0);
    }
    EXPECT_EQ(f.view.valueToY(c.value, 0), c.y)
        << c.value << " scale " << c.scale << " counts " << c.counts << " vScroll " << c.vScroll;
  }
}

}  // namespace
}  // namespace vq::chart_test
