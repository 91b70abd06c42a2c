/*
 * Compares what a needle dial shows on screen with the line calls its view makes on a recording
 * canvas. Recorded lines are in logical units, so points along them are mapped to pixels before
 * the image is searched for their colour. The tests cover a full redraw, an update by a new sample
 * that must repaint only in part, and the scale labels over several window sizes, languages and
 * count ranges. A shared fixture supplies two graphs with fixed scales and a shown 400 x 300
 * widget.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "displays/qt/PointerWidget.h"
#include "platform/testing/RecordingCanvas.h"
#include "tests/displays/GraphViewFixture.h"

namespace vq::widget_test {
namespace {

using platform::Rgb;
using platform::testing::RecordingCanvas;
using vq::testing::kBlack;
using vq::testing::kBlue;
using vq::testing::kRed;
using vq::testing::kWhite;

// Whether a pixel of the colour lies within one pixel of the point.
bool colourNear(const QImage& image, QPoint at, Rgb colour) {
  // The 3 x 3 square starts one pixel up and left of the point, which allows for rounding when the
  // logical line is turned into pixels.
  return countColour(image, QRect(at - QPoint(1, 1), QSize(3, 3)), colour) > 0;
}

// A point of a logical line, in image pixels.
QPoint along(const platform::testing::CanvasCall& call, double t) {
  // Interpolates in logical units, t = 0 at the start and 1 at the end, then applies the mapping
  // that was recorded with this very call.
  const QPointF p(call.from.x + t * (call.to.x - call.from.x),
                  call.from.y + t * (call.to.y - call.from.y));
  return platform::QtCanvas::transformOf(call.state.mapping).map(p).toPoint();
}

struct PointerWidgetTest : QtAppTest {
  PointerWidgetTest() {
    f.addGraph(0, 0);
    f.addGraph(2, 2);
    // With automatic scaling off, a changed sample moves the needle rather than the scale under
    // it.
    f.tables.graphs[0].pointerAutoScale = false;
    f.tables.graphs[2].pointerAutoScale = false;
    f.addSample({{0, 1000.0f}, {2, -1500.0f}});
    f.addSample({{0, 1000.0f}, {2, -1500.0f}});
    widget.resize(400, 300);
    widget.show();
    widget.handleMessage(platform::msg::ViewResize{400, 300});
  }
  std::vector<platform::testing::CanvasCall> lineCalls(const RecordingCanvas& canvas) const {
    std::vector<platform::testing::CanvasCall> out;
    // Lines of zero length are dropped, so that they count neither as marks nor as needles.
    for (const auto& call : canvas.calls())
      if (call.op == platform::testing::CanvasOp::LineTo && !(call.from == call.to))
        out.push_back(call);
    return out;
  }
  // Declared before the widget, whose initialiser uses its tables and catalogue.
  vq::testing::GraphViewFixture f;
  PointerWidget widget{f.tables, f.catalogue};
};

TEST_F(PointerWidgetTest, ShowsTheDialAndNeedlesWhereTheRecordedCallsPutThem) {
  widget.handleMessage(platform::msg::NewSample{});
  widget.invalidate();
  RecordingCanvas recorded;
  recorded.setMetric(realMetric);
  widget.view().draw(recorded, widget.clientRect());
  const QImage shown = widget.grab().toImage();

  int marks = 0, needles = 0;
  for (const auto& call : lineCalls(recorded)) {
    const Rgb pen = call.state.pen;
    // Colour alone tells the two kinds apart: black lines are scale marks, and whatever else is
    // drawn must be a red or blue needle.
    if (pen == kBlack) {
      ++marks;
      EXPECT_TRUE(colourNear(shown, along(call, 0.5), kBlack)) << call.to.x << "," << call.to.y;
    } else {
      ++needles;
      EXPECT_TRUE(pen == kRed || pen == kBlue);
      EXPECT_TRUE(colourNear(shown, along(call, 0.6), pen));
      // A second point close to the tip catches a needle that is drawn too short.
      EXPECT_TRUE(colourNear(shown, along(call, 0.95), pen));
    }
  }
  // The count is odd: 5 divisions would give 11 marks.
  EXPECT_EQ(marks, 2 * widget.view().divisions() + 1);
  EXPECT_EQ(needles, 2);
  // The value texts along the bottom in the graphs' colours.
  const QRect bottom(0, shown.height() * 9 / 10, shown.width(), shown.height() / 10);
  EXPECT_GT(countColour(shown, bottom, kRed), 10);
  EXPECT_GT(countColour(shown, bottom, kBlue), 10);
}

TEST_F(PointerWidgetTest, AnUpdateErasesTheOldNeedlesWithWhiteAndDrawsTheNewOnes) {
  widget.handleMessage(platform::msg::NewSample{});
  // A deep copy, so that later painting into the widget's image cannot alter the picture to
  // compare with.
  const QImage before = widget.image().copy();
  const int redraws = widget.redraws();
  RecordingCanvas first;
  widget.view().draw(first, widget.clientRect());
  const auto oldNeedles = lineCalls(first);

  // Only the red graph changes, from 1000 to -500; blue stays at -1500, so its old needle must not
  // vanish and is skipped below.
  f.addSample({{0, -500.0f}, {2, -1500.0f}});
  widget.handleMessage(platform::msg::NewSample{});
  const QImage after = widget.image();
  // An unchanged counter shows that the message updated the existing image without a full redraw.
  EXPECT_EQ(widget.redraws(), redraws);

  RecordingCanvas second;
  widget.view().draw(second, widget.clientRect());
  for (const auto& call : oldNeedles) {
    if (call.state.pen != kRed) continue;
    EXPECT_TRUE(colourNear(before, along(call, 0.7), kRed));
    // The exact pixel is tested here, since a search around the point would find white beside a
    // needle that was still there.
    EXPECT_EQ(pixelAt(after, along(call, 0.7).x(), along(call, 0.7).y()), kWhite);
  }
  int redNeedles = 0;
  for (const auto& call : lineCalls(second)) {
    if (call.state.pen != kRed) continue;
    ++redNeedles;
    // This is a logical coordinate, which is why it can exceed the 400 pixels of the window.
    EXPECT_LT(call.to.x, 650);  // now left of the centre
    EXPECT_TRUE(colourNear(after, along(call, 0.7), kRed));
  }
  EXPECT_EQ(redNeedles, 1);
  // Each changed pixel must lie inside the area the widget reports as damaged.
  EXPECT_TRUE(widget.lastDamage().contains(changedArea(before, after)));
}

class PointerLabelTest : public PointerWidgetTest,
                         public ::testing::WithParamInterface<LabelCase> {};

// The end labels sit at the window's left and right edges ("-4.0" lost its minus), and at the
// finest division the labels beside zero crowd it ("-0.2" was drawn over by " 0.0").
TEST_P(PointerLabelTest, EveryScaleLabelIsWholeInsideTheWindowAndClearOfItsNeighbours) {
  f.tables.uses4000Counts = GetParam().uses4000;
  f.catalogue.applyLanguage(GetParam().language);
  // The fixture has already laid the dial out at 400 x 300; the resize message after the new
  // settings lays it out again for this case.
  widget.resize(GetParam().width, GetParam().height);
  widget.handleMessage(platform::msg::ViewResize{GetParam().width, GetParam().height});
  expectScaleLabelsWhole(widget, kBlack);  // the scale's labels are black
}

// The windows range from 150 x 120 to 1200 x 900, and one case runs with the 4000-count range off.
INSTANTIATE_TEST_SUITE_P(
    Dials, PointerLabelTest,
    ::testing::Values(LabelCase{"DemoWindowGerman", true, Language::German, 798, 463},
                      LabelCase{"DemoWindowEnglish", true, Language::English, 798, 463},
                      LabelCase{"SmallWindowGerman", false, Language::German, 400, 300},
                      LabelCase{"TinyWindowEnglish", true, Language::English, 150, 120},
                      LabelCase{"LargeWindowGerman", true, Language::German, 1200, 900}),
    labelCaseName);

}  // namespace
}  // namespace vq::widget_test
