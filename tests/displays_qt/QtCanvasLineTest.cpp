#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <climits>
#include <functional>

#include "platform/qt/QtCanvas.h"
#include "tests/displays_qt/WidgetTestSupport.h"

namespace vq::widget_test {
namespace {

using platform::Point;
using platform::QtCanvas;

// A 20 x 20 image with a line drawn on it by a QtCanvas.
struct QtCanvasLine : QtAppTest {};

QImage drawn(const std::function<void(QtCanvas&)>& draw) {
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QtCanvas canvas(painter);
  draw(canvas);
  painter.end();
  return image;
}

QImage line(Point from, Point to) {
  return drawn([&](QtCanvas& c) {
    c.moveTo(from.x, from.y);
    c.lineTo(to.x, to.y);
  });
}

// A line from far outside (a NaN needle gives INT32_MIN) ends at once and colours only what the
// part of it over the image would, the point where it crosses into view lying on the line.
TEST_F(QtCanvasLine, LineFromFarOutsideDrawsOnlyItsPartOverTheImage) {
  constexpr int32_t k = 1 << 27;
  struct Case {
    const char* name;
    Point from, to;
    Point visibleFrom, visibleTo;
  };
  for (const Case& c : {
           Case{"diagonal", {INT32_MIN / 2, INT32_MIN / 2}, {10, 10}, {-1, -1}, {10, 10}},
           Case{"shallow", {10 - 11 * k, 10 - k}, {10, 10}, {-1, 9}, {10, 10}},
           Case{"steep, out of the bottom", {5, 10}, {5 + k, 10 + 10 * k}, {5, 10}, {6, 20}},
           Case{"horizontal", {INT32_MIN, 7}, {12, 7}, {-1, 7}, {12, 7}},
           Case{"vertical, both ends out", {3, INT32_MAX}, {3, INT32_MIN}, {3, 20}, {3, -1}},
           Case{"wholly outside", {INT32_MIN, -5}, {INT32_MAX, -5}, {0, 0}, {0, 0}},
       }) {
    const QImage far = line(c.from, c.to);
    EXPECT_EQ(far, line(c.visibleFrom, c.visibleTo)) << c.name;
  }
  // The cases draw something where they should.
  EXPECT_EQ(
      countColour(line({INT32_MIN / 2, INT32_MIN / 2}, {10, 10}), QRect(0, 0, 20, 20), {0, 0, 0}),
      10);
}

// The mapping applies before the cut: a logical point far off lands far off in device pixels.
TEST_F(QtCanvasLine, LineIsCutInDevicePixelsAfterTheMapping) {
  platform::Mapping mapping;
  mapping.mode = platform::MapMode::Anisotropic;
  mapping.windowExtent = {1, 1};
  mapping.viewportExtent = {4, 4};
  const QImage far = drawn([&](QtCanvas& c) {
    c.setMapping(mapping);
    c.moveTo(INT32_MIN / 2, 2);
    c.lineTo(4, 2);
  });
  EXPECT_EQ(far, line({-1, 8}, {16, 8}));
}

}  // namespace
}  // namespace vq::widget_test
