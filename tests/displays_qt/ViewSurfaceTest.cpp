// The backing image of a view under drawings that arrive while it is being painted on.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "WidgetTestSupport.h"
#include "displays/qt/ViewSurface.h"

namespace vq::widget_test {
namespace {

constexpr platform::Rgb kBlue{0, 0, 255};
constexpr platform::Rgb kGreen{0, 255, 0};

// Paints its whole client blue; `during` runs once in the middle of the next full redraw, with
// the image's painter open.
class ProbeSurface : public ViewSurface {
 public:
  std::function<void(ProbeSurface&)> during;
  int resizes = 0;

 protected:
  void fullRedraw(platform::Canvas& canvas) override {
    canvas.fillSolidRect({0, 0, 1, 1}, kBlue);  // the painter is open from here
    if (during) std::exchange(during, nullptr)(*this);
    canvas.fillSolidRect({0, 0, width(), height()}, kBlue);
  }
  void resized(int, int) override {
    ++resizes;
    drawOver([](platform::Canvas& canvas) { canvas.fillSolidRect({0, 0, 2, 2}, kGreen); });
  }
};

struct InsideARedraw {
  const char* name;
  std::function<void(ProbeSurface&)> during;
  QSize size;  // the client size it leaves
};

void PrintTo(const InsideARedraw& arrival, std::ostream* out) { *out << arrival.name; }

struct ViewSurfaceTest : QtAppTest, ::testing::WithParamInterface<InsideARedraw> {};

// A layout run or an event loop inside a drawing used to replace the image under the open
// painter (a crash when the painter ended) or open a second painter on it (a white picture and
// "one painter at a time").
TEST_P(ViewSurfaceTest, WhatArrivesWhileThePainterIsOpenWaitsForItsEnd) {
  ProbeSurface surface;
  surface.resize(200, 100);
  surface.show();
  QApplication::processEvents();
  const int resizes = surface.resizes;
  const int redraws = surface.redraws();
  const QtWarnings warnings;

  surface.during = GetParam().during;
  surface.invalidate();
  surface.repaint();  // the redraw runs inside the paint event
  QApplication::processEvents();

  EXPECT_TRUE(QtWarnings::seen().isEmpty()) << QtWarnings::text();
  EXPECT_FALSE(surface.redrawPending());
  EXPECT_EQ(surface.redraws(), redraws + 2);  // the one in the paint, and one for what came
  const QImage image = surface.image();
  ASSERT_EQ(image.size(), GetParam().size);
  EXPECT_EQ(surface.size(), GetParam().size);
  EXPECT_EQ(countColour(image, image.rect(), kBlue), image.width() * image.height());
  EXPECT_EQ(surface.resizes, resizes + (GetParam().size != QSize(200, 100) ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, ViewSurfaceTest,
    ::testing::Values(
        InsideARedraw{"SizeChange", [](ProbeSurface& s) { s.resize(300, 150); }, {300, 150}},
        InsideARedraw{"Drawing",
                      [](ProbeSurface& s) {
                        s.drawOver([](platform::Canvas& canvas) {
                          canvas.fillSolidRect({0, 0, 5, 5}, kGreen);
                        });
                      },
                      {200, 100}},
        InsideARedraw{"SizeChangeWithItsDrawing",
                      [](ProbeSurface& s) {
                        s.resize(120, 80);
                        s.drawOver([](platform::Canvas& canvas) {
                          canvas.fillSolidRect({0, 0, 5, 5}, kGreen);
                        });
                      },
                      {120, 80}}),
    [](const ::testing::TestParamInfo<InsideARedraw>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace vq::widget_test
