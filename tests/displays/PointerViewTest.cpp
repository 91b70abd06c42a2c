/*
 * Checks the dial view: its scale, its needles and the row of value texts, all in a logical space
 * of 1300 x 1000 that is stretched over the window. A case sets up graphs and samples, gives the
 * view its size, then calls draw() for a full drawing or onViewUpdate() for a new sample, and
 * compares the recorded lines and texts. The view remembers its needles between calls, so the
 * order of calls matters: an update first paints the old needles white, then draws the scale again
 * and the new needles on top. A point at angle a and radius r lies at (650 + r sin a, 950 - r cos
 * a), cut to whole units.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "displays/PointerView.h"
#include "platform/testing/RecordingCanvas.h"
#include "tests/displays/GraphViewFixture.h"

namespace vq {
namespace {

using platform::Point;
using platform::Rect;
using platform::testing::CanvasOp;
using platform::testing::LineCall;
using platform::testing::RecordingCanvas;
using namespace vq::testing;

constexpr Point kCentre{650, 950};
// Radius 900 straight up from the centre: 950 - 900 = 50.
constexpr Point kZeroTip{650, 50};

// The tables and the catalogue come from a base class, so they are built before the view that is
// constructed from them.
class PointerViewTest : public ::testing::Test, public GraphViewFixture {
 protected:
  // Sets the client rectangle and the view's size together. Changing just one would make the
  // drawing use a window that differs from the one the divisions and font were chosen for.
  void size(int32_t w, int32_t h) {
    client = {0, 0, w, h};
    view.onSize(w, h);
  }

  CZeiger view{tables, catalogue};
  RecordingCanvas canvas;
  Rect client{0, 0, 400, 300};
};

struct SizeCase {
  int32_t width, height;
  int divisions;
  int32_t fontHeight;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.width << 'x' << c.height; }

// PointerViewTest is already a GoogleTest fixture, so just the parameter interface is added.
// TestWithParam would bring in a second Test base.
class PointerSizeTest : public PointerViewTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(PointerSizeTest, DivisionsAndFontFollowTheDiagonal) {
  const SizeCase c = GetParam();
  EXPECT_EQ(view.onSize(c.width, c.height), (ViewAction{1, true}));
  EXPECT_EQ(view.divisions(), c.divisions);
  EXPECT_EQ(view.dialFontHeight(), c.fontHeight);
  EXPECT_EQ(view.font(), (platform::FontSpec{c.fontHeight, 400}));
}

// The d in the row comments is the window's diagonal divided by 50 and cut to a whole number: 400
// x 300 gives 500 / 50 = 10, and 1000 x 700 gives 1220 / 50 = 24. A larger d means more divisions
// and a smaller font, because the logical space stays the same while the window grows.
INSTANTIATE_TEST_SUITE_P(Windows, PointerSizeTest,
                         ::testing::Values(SizeCase{400, 300, 4, 50},    // d = 10
                                           SizeCase{1000, 700, 16, 20},  // d = 24
                                           SizeCase{120, 100, 2, 80},    // d = 3
                                           SizeCase{150, 150, 2, 60},    // d = 4
                                           SizeCase{600, 500, 8, 30},    // d = 15
                                           SizeCase{480, 400, 8, 40}),
                         [](const auto& info) {
                           return "W" + std::to_string(info.param.width) + "H" +
                                  std::to_string(info.param.height);
                         });  // d = 12

struct ScaleCase {
  bool uses4000;
  std::vector<std::string> labels;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << (c.uses4000 ? "4000 counts" : "2000 counts");
}

class PointerScaleTest : public PointerViewTest, public ::testing::WithParamInterface<ScaleCase> {};

// Nine marks from radius 850 to 900 over ±45 degrees, in the dial's logical space.
TEST_P(PointerScaleTest, MarksAndLabelsOnTheDial) {
  tables.uses4000Counts = GetParam().uses4000;
  size(400, 300);
  view.draw(canvas, client);

  const platform::Mapping& mapping = canvas.state().mapping;
  EXPECT_EQ(mapping.mode, platform::MapMode::Anisotropic);
  EXPECT_EQ(mapping.windowExtent, (platform::Size{1300, 1000}));
  EXPECT_EQ(mapping.viewportExtent, (platform::Size{400, 300}));

  // Four divisions a side put the marks 11.25 degrees apart. The first, at -45 degrees, starts at
  // 650 - 601.04 = 48 and 950 - 601.04 = 348 and ends at 13, 313. The tenth line is the needle,
  // which the label loop below leaves out.
  const std::vector<LineCall> marks = {
      {{48, 348}, {13, 313}, kBlack},     {{177, 243}, {149, 201}, kBlack},
      {{324, 164}, {305, 118}, kBlack},   {{484, 116}, {474, 67}, kBlack},
      {{650, 100}, {650, 50}, kBlack},    {{815, 116}, {825, 67}, kBlack},
      {{975, 164}, {994, 118}, kBlack},   {{1122, 243}, {1150, 201}, kBlack},
      {{1251, 348}, {1286, 313}, kBlack}, {kCentre, kZeroTip, kBlack}};
  EXPECT_EQ(canvas.lines(), marks);  // and the zero needle: no update yet

  const auto texts = canvas.texts();
  ASSERT_EQ(texts.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    const Point outer = marks[i].to;
    EXPECT_EQ(texts[i].text, GetParam().labels[i]);
    // Centred over the mark's outer end, 20 units up, and moved inside the dial's window.
    const platform::Size box = RecordingCanvas::defaultMetric(texts[i].text, texts[i].font);
    // The leftmost mark ends at x = 13, so a label wider than 27 units would begin left of the
    // window and is held at 0. The top label is not limited in height: 50 - 20 = 30.
    EXPECT_EQ(texts[i].at, (Point{std::clamp(outer.x - box.cx / 2, 0, 1300 - box.cx),
                                  std::clamp(outer.y - 20, 0, 1000 - box.cy)}))
        << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    FullScale, PointerScaleTest,
    ::testing::Values(
        ScaleCase{false, {"-2,0", "-1,5", "-1,0", "-0,5", " 0,0", " 0,5", " 1,0", " 1,5", " 2,0"}},
        ScaleCase{true, {"-4,0", "-3,0", "-2,0", "-1,0", " 0,0", " 1,0", " 2,0", " 3,0", " 4,0"}}),
    [](const auto& info) {
      return std::string(info.param.uses4000 ? "Counts4000" : "Counts2000");
    });

struct NeedleCase {
  const char* name;
  float value;
  float pointerScale;
  bool uses4000;
  Point tip;
};

void PrintTo(const NeedleCase& c, std::ostream* os) { *os << c.name; }

class NeedleTest : public PointerViewTest, public ::testing::WithParamInterface<NeedleCase> {};

TEST_P(NeedleTest, TipAtTheValuesAngle) {
  const NeedleCase c = GetParam();
  tables.uses4000Counts = c.uses4000;
  // Graph 2 has colour 1, so the green needle expected below shows that the pen follows the colour
  // field and not the graph's number.
  addGraph(2, 1).pointerScale = c.pointerScale;
  addSample({{2, c.value}});
  size(400, 300);
  view.onViewUpdate(canvas, client);
  EXPECT_EQ(view.needle(2).tip, c.tip);
  EXPECT_TRUE(view.needle(2).drawn);
  // Needles are drawn after the scale, so the only graph's needle is the last line.
  EXPECT_EQ(canvas.lines().back(), (LineCall{kCentre, c.tip, kGreen}));
}

// The angle is value * pointerScale * 45 / 2000 degrees, so -1000 gives -22.5 and a tip at 305,
// 118. A value of 5000 would give 112.5: with 2000 counts it stops at 90, and with 4000 it goes on
// to 650 + 831 = 1481 and 950 + 344 = 1294. NaN and infinity have to be limited before the tip is
// computed, as converting them to an integer is undefined in C++.
INSTANTIATE_TEST_SUITE_P(
    Values, NeedleTest,
    ::testing::Values(
        NeedleCase{"FullCountsOnTheEndMark", 2000.0f, 1.0f, false, {1286, 313}},
        NeedleCase{"ScaledByTen", 200.0f, 10.0f, false, {1286, 313}},
        NeedleCase{"NegativeHalfToTheLeft", -1000.0f, 1.0f, false, {305, 118}},
        NeedleCase{"BeyondTheScaleStopsAtNinetyDegrees", 5000.0f, 1.0f, false, {1550, 950}},
        NeedleCase{"FourThousandSwingsBelowTheCentre", 5000.0f, 1.0f, true, {1481, 1294}},
        NeedleCase{"ZeroIsUpright", 0.0f, 1.0f, false, {650, 50}},
        NeedleCase{"NaNStopsAtTheLeftEnd", std::nanf(""), 1.0f, false, {-250, 950}},
        NeedleCase{"MinusInfinityStopsAtTheLeftEnd", -INFINITY, 1.0f, false, {-250, 950}},
        NeedleCase{"InfinityStopsAtTheRightEnd", INFINITY, 1.0f, false, {1550, 950}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PointerViewTest, UpdatesEraseTheOldNeedlesWithWhite) {
  addGraph(0, 0);
  addGraph(1, 2);
  addSample({{0, 2000.0f}, {1, -1000.0f}});
  size(400, 300);
  view.draw(canvas, client);  // scale and zero needle
  canvas.clear();

  view.onViewUpdate(canvas, client);
  // Before any needle, the zero needle is erased.
  const auto first = canvas.lines();
  // One erased zero needle, nine scale marks and two new needles. The marks come after the erasing
  // because a needle reaches radius 900 and a white one would cut through the marks between 850
  // and 900.
  ASSERT_EQ(first.size(), 12u);
  EXPECT_EQ(first[0], (LineCall{kCentre, kZeroTip, kWhite}));
  EXPECT_EQ(first[1].pen, kBlack);  // the scale again
  EXPECT_EQ(first[10], (LineCall{kCentre, {1286, 313}, kRed}));
  EXPECT_EQ(first[11], (LineCall{kCentre, {305, 118}, kBlue}));

  addSample({{1, 0.0f}});  // graph 0 without a valid value: its needle goes
  canvas.clear();
  view.onViewUpdate(canvas, client);
  const auto second = canvas.lines();
  // Two old needles and the zero needle in white, nine marks and one new needle.
  ASSERT_EQ(second.size(), 13u);
  EXPECT_EQ(second[0], (LineCall{kCentre, {1286, 313}, kWhite}));
  EXPECT_EQ(second[1], (LineCall{kCentre, {305, 118}, kWhite}));
  EXPECT_EQ(second[2], (LineCall{kCentre, kZeroTip, kWhite}));  // no full drawing since
  // The blue needle lies exactly where the zero needle was just erased, so it shows only because
  // all erasing comes first.
  EXPECT_EQ(second[12], (LineCall{kCentre, kZeroTip, kBlue}));
  EXPECT_FALSE(view.needle(0).drawn);

  // A full drawing shows the stored needles and no zero needle.
  canvas.clear();
  view.draw(canvas, client);
  EXPECT_EQ(canvas.lines().back(), (LineCall{kCentre, kZeroTip, kBlue}));
  // Nine black lines are the scale marks alone; a zero needle would make ten.
  EXPECT_EQ(canvas.linesWithPen(kBlack).size(), 9u);
  EXPECT_TRUE(view.anyNeedle());
}

TEST_F(PointerViewTest, NoValidValueErasesEveryNeedleAndTheNextDrawingShowsTheZeroNeedle) {
  addGraph(0, 0);
  addSample({{0, 1000.0f}});
  size(400, 300);
  view.onViewUpdate(canvas, client);
  // A sample that lists no graph has no valid value at all, yet it still takes a slot and becomes
  // the newest one.
  addSample({});
  canvas.clear();
  view.onViewUpdate(canvas, client);
  EXPECT_TRUE(canvas.linesWithPen(kRed).empty());
  // Without a valid value there is no value text either, so just the nine labels of the four
  // divisions a side remain.
  EXPECT_TRUE(canvas.texts().size() == 9u);  // scale labels only
  canvas.clear();
  view.draw(canvas, client);
  // With every needle erased, a full drawing falls back to the black zero needle, as it did before
  // the first update.
  EXPECT_EQ(canvas.lines().back(), (LineCall{kCentre, kZeroTip, kBlack}));
}

struct TextRowCase {
  int32_t width, height;
  int32_t y;
};

void PrintTo(const TextRowCase& c, std::ostream* os) { *os << c.width << 'x' << c.height; }

class ValueTextTest : public PointerViewTest, public ::testing::WithParamInterface<TextRowCase> {};

TEST_P(ValueTextTest, ValueTextsSideBySideAlongTheBottom) {
  addGraph(0, 0);
  // The graph numbers have a gap, and the texts still stand side by side in the order of the
  // graphs. This one has no colour of its own and sits between two that have.
  addGraph(4, kNoColour);
  addGraph(5, 1);
  addSample({{0, 1.0f}, {4, 2.0f}, {5, 0.004f}});
  size(GetParam().width, GetParam().height);
  // Blue belongs to none of the three texts, so a colour left over from before the update would be
  // noticed.
  canvas.setTextColour(kBlue);
  view.onViewUpdate(canvas, client);

  const auto texts = canvas.texts();
  const std::size_t labels = 2 * view.divisions() + 1;  // the scale's labels come first
  ASSERT_EQ(texts.size(), labels + 3);
  const int32_t y = GetParam().y;
  // Measures with the view's own font, because each text starts where the ones before it end.
  const auto width = [&](const std::string& t) {
    return RecordingCanvas::defaultMetric(t, view.font()).cx;
  };
  const std::string values[] = {"   1,00 V ", "   2,00 V ", "   4,00 mV "};
  const platform::testing::TextCall* text = &texts[labels];
  EXPECT_EQ(text[0].at, (Point{0, y}));
  EXPECT_EQ(text[0].text, values[0]);
  EXPECT_EQ(text[0].colour, kRed);
  EXPECT_EQ(text[1].at, (Point{width(values[0]), y}));
  EXPECT_EQ(text[1].colour, kBlack);  // no colour of its own: black from the text before
  EXPECT_EQ(text[2].at, (Point{width(values[0]) + width(values[1]), y}));
  EXPECT_EQ(text[2].text, values[2]);
  EXPECT_EQ(text[2].colour, kGreen);
}

// The row sits one font height above the bottom of the logical space: 1000 - 50 = 950, 1000 - 60 =
// 940 and 1000 - 80 = 920.
INSTANTIATE_TEST_SUITE_P(FontHeights, ValueTextTest,
                         ::testing::Values(TextRowCase{400, 300, 950},  // font 50
                                           TextRowCase{150, 150, 940},  // font 60
                                           TextRowCase{100, 100, 920}),
                         [](const auto& info) {
                           return "W" + std::to_string(info.param.width) + "H" +
                                  std::to_string(info.param.height);
                         });  // font 80

}  // namespace
}  // namespace vq
