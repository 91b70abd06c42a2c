#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/TextSizeTable.h"
#include "displays/BarView.h"
#include "platform/NumberFormat.h"
#include "platform/testing/RecordingCanvas.h"
#include "tests/displays/GraphViewFixture.h"

namespace vq {
namespace {

using platform::FontSpec;
using platform::Rect;
using platform::testing::CanvasOp;
using platform::testing::RecordingCanvas;
using platform::testing::RectCall;
using namespace vq::testing;

class BarViewTest : public ::testing::Test, public GraphViewFixture {
 protected:
  // Lays the view out for a client area of w by h and draws it once.
  void drawAt(int32_t w, int32_t h) {
    client = {0, 0, w, h};
    view.onSize(w, h);
    view.draw(canvas, client);
  }
  // Geometry the bars must follow, from the chosen font height.
  int32_t textWidth() const { return textSize(view.barFontHeight()).textWidth; }
  int32_t bottomY() const { return client.bottom - textSize(view.barFontHeight()).lineHeight; }
  // The scale ends half its last label ("%4.1f" of 2 or 4) short of the right edge.
  int32_t scaleRight() const {
    const std::string last = tables.uses4000Counts ? " 4,0" : " 2,0";
    return client.right - RecordingCanvas::defaultMetric(last, *view.barFont()).cx / 2;
  }
  int32_t zeroX() const { return (scaleRight() - textWidth()) / 2 + textWidth(); }
  int32_t xAt(double u, double fullScale = 2000.0) const {
    return platform::ftol(u * ((scaleRight() - textWidth()) / (2.0 * fullScale)) + zeroX());
  }

  BARView view{tables, catalogue};
  RecordingCanvas canvas;
  Rect client;
};

struct FontCase {
  int32_t width, height;
  int graphs;
};

void PrintTo(const FontCase& c, std::ostream* os) {
  *os << c.width << 'x' << c.height << " with " << c.graphs << " graphs";
}

class BarFontTest : public BarViewTest, public ::testing::WithParamInterface<FontCase> {};

// The font is the largest one whose lines fit the graphs plus one and whose four value texts fit
// the width, also where the bisection on its own ends one height too large.
TEST_P(BarFontTest, ChoosesTheLargestHeightThatFits) {
  const FontCase c = GetParam();
  for (int g = 0; g < c.graphs; ++g) addGraph(g, g);
  std::initializer_list<std::pair<int, float>> values[] = {
      {}, {{0, 1.0f}}, {{0, 1.0f}, {1, 1.0f}}, {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}}};
  addSample(values[c.graphs]);

  int expected = 1;
  for (int h = 1; h <= 255; ++h) {
    const TextSize s = textSize(h);
    if (c.height / s.lineHeight > c.graphs + 1 && 4 * s.textWidth < c.width) expected = h;
  }
  drawAt(c.width, c.height);
  EXPECT_EQ(view.barFontHeight(), expected);
  ASSERT_TRUE(view.barFont());
  EXPECT_EQ(*view.barFont(), (FontSpec{expected, 400}));
  // The default font comes first, the chosen one after it.
  ASSERT_GE(canvas.calls().size(), 2u);
  EXPECT_EQ(canvas.calls()[0].state.font, BARView::kDefaultFont);
  EXPECT_EQ(canvas.calls()[1].state.font, (FontSpec{expected, 400}));
}

INSTANTIATE_TEST_SUITE_P(Windows, BarFontTest,
                         ::testing::Values(FontCase{400, 300, 2}, FontCase{390, 300, 2},
                                           FontCase{800, 200, 3}, FontCase{2000, 1500, 1},
                                           FontCase{20, 20, 1}),
                         [](const auto& info) {
                           return "W" + std::to_string(info.param.width) + "H" +
                                  std::to_string(info.param.height) + "Graphs" +
                                  std::to_string(info.param.graphs);
                         });

TEST_F(BarViewTest, TwoGraphsGetRowsOfASeventhWithBarsTwoRowsHigh) {
  addGraph(0, 0);
  addGraph(3, 2);
  addSample({{0, 1500.0f}, {3, -3000.0f}});
  drawAt(400, 300);

  const int32_t r = bottomY() / 7;
  // 1500 of 2000 counts reaches three quarters of the way from the zero line to the right end.
  const Rect first{zeroX(), r, xAt(1500), 3 * r};
  const Rect second{xAt(-3000), 4 * r, zeroX(), 6 * r};
  EXPECT_EQ(view.barRect(0), (Rect{xAt(1500), r, zeroX(), 3 * r}));
  EXPECT_EQ(canvas.rects(), (std::vector<RectCall>{{first, kRed, {}}, {second, kBlue, {}}}));
  // -3000 is not limited: the bar starts left of the scale's left end.
  EXPECT_LT(second.left, textWidth());

  const auto texts = canvas.texts();
  ASSERT_GE(texts.size(), 7u);
  EXPECT_EQ(texts[5].text, "   1,50 KV ");
  EXPECT_EQ(texts[5].at, (platform::Point{0, r}));
  EXPECT_EQ(texts[5].colour, kRed);
  EXPECT_EQ(texts[6].text, "  -3,00 KV ");
  EXPECT_EQ(texts[6].at, (platform::Point{0, 4 * r}));
  EXPECT_EQ(texts[6].colour, kBlue);
  // Text colour and background are restored after every bar.
  EXPECT_EQ(canvas.state().textColour, kBlack);
  EXPECT_EQ(canvas.state().background, kWhite);
}

struct BarCase {
  const char* name;
  float value;
  float barScale;
  double u;  // counts the bar reaches
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class BarLengthTest : public BarViewTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarLengthTest, ReachesTheScaledCountsLimitedOnTheRightOnly) {
  const BarCase c = GetParam();
  addGraph(0, 1).barScale = c.barScale;
  addSample({{0, c.value}});
  drawAt(600, 200);
  const int32_t end = xAt(c.u);
  const Rect expected{std::min(end, zeroX()), view.barRect(0).top, std::max(end, zeroX()),
                      view.barRect(0).bottom};
  ASSERT_EQ(canvas.rects().size(), 1u);
  EXPECT_EQ(canvas.rects()[0].rect, expected);
  EXPECT_EQ(canvas.rects()[0].colour, kGreen);
}

INSTANTIATE_TEST_SUITE_P(
    Values, BarLengthTest,
    ::testing::Values(BarCase{"ThreeQuarters", 1500.0f, 1.0f, 1500.0},
                      BarCase{"ScaledByTen", 150.0f, 10.0f, 1500.0},
                      BarCase{"BeyondTheRightEndIsFullLength", 5000.0f, 1.0f, 2000.0},
                      BarCase{"BeyondTheLeftEndIsNotLimited", -3000.0f, 1.0f, -3000.0},
                      BarCase{"Zero", 0.0f, 1.0f, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Values a graph's correction can give: the bar stays a rectangle in int range, NaN has none.
TEST_F(BarViewTest, NaNHasNoBarAndAnEndlessNegativeRunsOutOfViewOnTheLeft) {
  struct Case {
    const char* name;
    float value;
    bool bar;
  };
  addGraph(0, 1);
  for (const Case& c : {Case{"NaN", std::nanf(""), false}, Case{"-inf", -INFINITY, true},
                        Case{"huge negative", -1e30f, true}}) {
    canvas.clear();
    addSample({{0, c.value}});
    drawAt(400, 300);
    ASSERT_EQ(canvas.rects().size(), 1u) << c.name;
    const Rect bar = canvas.rects()[0].rect;
    EXPECT_EQ(bar.right, zeroX()) << c.name;
    if (c.bar) {
      EXPECT_LT(bar.left, 0) << c.name;  // past the client's left edge
      EXPECT_GT(bar.left, -3 * client.right) << c.name;
    } else {
      EXPECT_EQ(bar.left, zeroX()) << c.name;
    }
  }
}

TEST_F(BarViewTest, GraphWithoutColourGetsItsTextButNoBar) {
  addGraph(0, kNoColour);
  addSample({{0, 1.0f}});
  canvas.setTextColour(kGreen);
  drawAt(400, 300);
  EXPECT_TRUE(canvas.rects().empty());
  const auto texts = canvas.texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back().text, "   1,00 V ");
  EXPECT_EQ(texts.back().colour, kGreen);  // nothing selected in place of the missing colour
}

struct ScaleCase {
  bool uses4000;
  std::vector<std::string> labels;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << (c.uses4000 ? "4000 counts" : "2000 counts");
}

class BarScaleTest : public BarViewTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(BarScaleTest, MarksAcrossTheWidthWithCentredLabels) {
  tables.uses4000Counts = GetParam().uses4000;
  drawAt(500, 300);  // no graph: only the scale
  const auto& labels = GetParam().labels;
  const int32_t marks = static_cast<int32_t>(labels.size());
  const double spacing = static_cast<double>(scaleRight() - textWidth()) / (marks - 1);
  const auto lines = canvas.lines();
  const auto texts = canvas.texts();
  ASSERT_EQ(lines.size(), labels.size());
  ASSERT_EQ(texts.size(), labels.size());
  for (int32_t i = 0; i < marks; ++i) {
    const int32_t x = textWidth() + platform::ftol(i * spacing);
    EXPECT_EQ(lines[i].from, (platform::Point{x, 0}));
    EXPECT_EQ(lines[i].to, (platform::Point{x, bottomY()}));
    const int32_t width = RecordingCanvas::defaultMetric(labels[i], *view.barFont()).cx;
    EXPECT_EQ(texts[i].text, labels[i]);
    // Centred under the mark, the end labels moved inside the window.
    EXPECT_EQ(texts[i].at,
              (platform::Point{std::clamp(x - width / 2, 0, client.right - width), bottomY()}));
  }
  EXPECT_TRUE(canvas.rects().empty());
}

INSTANTIATE_TEST_SUITE_P(FullScale, BarScaleTest,
                         ::testing::Values(ScaleCase{false,
                                                     {"-2,0", "-1,0", " 0,0", " 1,0", " 2,0"}},
                                           ScaleCase{true,
                                                     {"-4,0", "-3,0", "-2,0", "-1,0", " 0,0",
                                                      " 1,0", " 2,0", " 3,0", " 4,0"}}),
                         [](const auto& info) {
                           return std::string(info.param.uses4000 ? "Counts4000" : "Counts2000");
                         });

TEST_F(BarViewTest, UpdateErasesTheOldBarsOfGraphsWithANewValueOnly) {
  addGraph(0, 0);
  addGraph(1, 1);
  addSample({{0, 1000.0f}, {1, 500.0f}});
  drawAt(400, 300);
  const Rect oldFirst = view.barRect(0);
  const Rect oldSecond = view.barRect(1);

  addSample({{0, -200.0f}});  // graph 1 has no valid newest value
  canvas.clear();
  EXPECT_EQ(view.onViewUpdate(canvas, client), (ViewAction{1, false}));

  const auto rects = canvas.rects();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].rect, (Rect{oldFirst.right, oldFirst.top, oldFirst.left, oldFirst.bottom}));
  EXPECT_EQ(rects[0].colour, kWhite);
  EXPECT_EQ(rects[1].colour, kRed);
  EXPECT_EQ(rects[1].rect, (Rect{xAt(-200), view.barRect(0).top, zeroX(), view.barRect(0).bottom}));
  // The second graph's old bar stays on the screen and in barRect.
  EXPECT_EQ(view.barRect(1), oldSecond);
  // The scale is drawn again over the erased bars.
  EXPECT_EQ(canvas.lines().size(), 5u);
}

TEST_F(BarViewTest, UpdateWithoutValidValuesDrawsNothingAndKeepsTheSizeChange) {
  addGraph(0, 0);
  addSample({});
  view.onSize(400, 300);
  EXPECT_EQ(view.onViewUpdate(canvas, {0, 0, 400, 300}), (ViewAction{1, false}));
  EXPECT_EQ(canvas.count(CanvasOp::SelectFont), 1u);
  EXPECT_EQ(canvas.calls().size(), 1u);
  EXPECT_TRUE(view.sizeChanged());
}

}  // namespace
}  // namespace vq
