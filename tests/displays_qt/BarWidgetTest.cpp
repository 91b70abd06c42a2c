/*
 * Checks that the bar-graph widget's real pixels agree with what its view draws on a recording
 * canvas, in a whole drawing, in an update by a new sample and after a resize. Sizes and samples
 * go in through the widget and the fixture's tables; the resulting image is then probed at
 * positions taken from the recorded calls or from barRect().
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "displays/qt/BarWidget.h"
#include "platform/testing/RecordingCanvas.h"
#include "tests/displays/GraphViewFixture.h"

namespace vq::widget_test {
namespace {

using platform::testing::RecordingCanvas;
using vq::testing::kBlack;
using vq::testing::kBlue;
using vq::testing::kRed;
using vq::testing::kWhite;

struct BarWidgetTest : QtAppTest {
  BarWidgetTest() {
    f.addGraph(0, 0);
    f.addGraph(2, 2);
    f.addSample({{0, 1500.0f}, {2, -500.0f}});
    f.addSample({{0, 1500.0f}, {2, -500.0f}});
    // Fixed scales keep the bar lengths dependent on the samples alone.
    f.tables.graphs[0].barAutoScale = false;
    f.tables.graphs[2].barAutoScale = false;
    widget.resize(400, 300);
    widget.show();
  }
  vq::testing::GraphViewFixture f;
  // Built on the fixture's tables and catalogue, so it must be declared after f.
  BarWidget widget{f.tables, f.catalogue};
};

TEST_F(BarWidgetTest, ShowsTheBarsScaleAndTextsWhereTheRecordedCallsPutThem) {
  RecordingCanvas recorded;
  // Text positions depend on the measured text size, so the recording has to measure as the widget
  // does for both to agree.
  recorded.setMetric(realMetric);
  widget.view().draw(recorded, widget.clientRect());
  const QImage shown = widget.grab().toImage();
  ASSERT_EQ(shown.size(), QSize(400, 300));

  const auto bars = recorded.rects();
  ASSERT_EQ(bars.size(), 2u);
  for (const auto& bar : bars) {
    const platform::Rect& r = bar.rect;
    // Left and right may come in either order, so the probes take the smaller and the larger one
    // and stay just inside the bar.
    const int xs[] = {std::min(r.left, r.right) + 1, (r.left + r.right) / 2,
                      std::max(r.left, r.right) - 2};
    for (const int x : xs) EXPECT_EQ(pixelAt(shown, x, (r.top + r.bottom) / 2), bar.colour) << x;
  }
  // The red bar grows right of the zero line, the blue one left of it.
  ASSERT_EQ(bars[0].colour, kRed);
  ASSERT_EQ(bars[1].colour, kBlue);
  // Both bars start at the common zero line.
  EXPECT_EQ(bars[0].rect.left, bars[1].rect.right);

  // Scale marks: black lines from the top down to the label line.
  int marks = 0;
  for (const auto& line : recorded.lines()) {
    if (line.from.x != line.to.x) continue;
    // Counted before the edge check, so the mark that lies outside the image is still one of the
    // five.
    ++marks;
    if (line.from.x >= shown.width()) continue;  // the last mark lies on the right edge
    EXPECT_EQ(pixelAt(shown, line.from.x, 2), kBlack) << line.from.x;
  }
  EXPECT_EQ(marks, 5);
  // Each value text in its graph's colour.
  for (const auto& text : recorded.texts()) {
    const platform::Size box = realMetric(text.text, text.font);
    const QRect area(text.at.x, text.at.y, box.cx, box.cy);
    if (text.colour == kRed || text.colour == kBlue) {
      EXPECT_GT(countColour(shown, area, text.colour), 10) << text.text;
    }
  }
}

TEST_F(BarWidgetTest, AnUpdateRepaintsTheBarsInPlaceAndTouchesNothingElse) {
  // A deep copy, so that the update below cannot change the picture it is compared with.
  const QImage before = widget.image().copy();
  const platform::Rect oldRed = widget.view().barRect(0);
  f.addSample({{0, 500.0f}, {2, -500.0f}});
  widget.handleMessage(platform::msg::NewSample{});
  EXPECT_FALSE(widget.redrawPending());
  const QImage after = widget.image();

  const platform::Rect newRed = widget.view().barRect(0);
  // The red value falls from 1500 to 500 and this end of the bar moves left. The two probes below
  // rely on it: halfway between the old and new end must be erased, the middle of the new bar
  // still red.
  ASSERT_LT(newRed.left, oldRed.left);
  const int y = (oldRed.top + oldRed.bottom) / 2;
  EXPECT_EQ(pixelAt(after, (newRed.left + oldRed.left) / 2, y), kWhite);  // erased part
  EXPECT_EQ(pixelAt(after, (newRed.left + newRed.right) / 2, y), kRed);
  const QRect changed = changedArea(before, after);
  ASSERT_FALSE(changed.isEmpty());
  // A changed pixel outside the reported damage would stay stale on the screen.
  EXPECT_TRUE(widget.lastDamage().contains(changed)) << changed.x() << "," << changed.y();
  EXPECT_EQ(widget.redraws(), 1);
}

TEST_F(BarWidgetTest, ResizeMessageLaysOutAgainAndRedrawsWhole) {
  // Carries out any pending drawing, so that the count below starts from a settled state.
  widget.image();
  const int before = widget.redraws();
  // The size is the one the widget already has, yet the message still leads to a new layout and
  // one whole drawing.
  EXPECT_EQ(widget.handleMessage(platform::msg::ViewResize{400, 300}), 1);
  EXPECT_TRUE(widget.view().sizeChanged());
  widget.image();
  EXPECT_EQ(widget.redraws(), before + 1);
  EXPECT_EQ(widget.handleMessage(platform::msg::Autoscale{}), 0);
}

class BarLabelTest : public BarWidgetTest, public ::testing::WithParamInterface<LabelCase> {};

// The end marks lie on the window's edges: their labels ("-4.0" and "4.0") must not be cut.
TEST_P(BarLabelTest, EveryScaleLabelIsWholeInsideTheWindow) {
  // The widget already exists, so count range and language are changed in the tables and catalogue
  // it works on, before the labels are checked.
  f.tables.uses4000Counts = GetParam().uses4000;
  f.catalogue.applyLanguage(GetParam().language);
  widget.resize(GetParam().width, GetParam().height);
  expectScaleLabelsWhole(widget, kBlack);  // the scale's labels are black
}

INSTANTIATE_TEST_SUITE_P(
    Scales, BarLabelTest,
    ::testing::Values(LabelCase{"FourThousandGerman", true, Language::German, 800, 488},
                      LabelCase{"FourThousandEnglish", true, Language::English, 400, 300},
                      LabelCase{"TwoThousandEnglish", false, Language::English, 800, 488}),
    labelCaseName);

}  // namespace
}  // namespace vq::widget_test
