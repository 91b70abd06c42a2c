/*
 * Paints into plain QImages and compares single pixels with expected colours, with no widget
 * involved. The first test sends one view to two canvases: the recording one yields line and text
 * coordinates, and these pick the pixels to read in the painted image. The second stretches a
 * small bitmap over the client area, and the last two check the painting canvas alone, its
 * coordinate transform and its text box. Tests that paint create the application first and end the
 * painter before reading pixels.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "WidgetTestSupport.h"
#include "platform/qt/QtCanvas.h"
#include "tests/displays/ChartFixture.h"

namespace vq::chart_test {
namespace {

using platform::QtCanvas;

// The program's other tests need a QApplication; a QGuiApplication made here first would abort
// them.
void ensureApp() { widget_test::ensureQtApp(); }

// Drops the alpha byte, so that the result compares directly with the pen colours of the recorded
// calls.
Rgb pixel(const QImage& image, int32_t x, int32_t y) {
  const QRgb p = image.pixel(x, y);
  return {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))};
}

constexpr Rgb kWhite{255, 255, 255};

// The same full redraw goes once onto a recording canvas that measures with the real font and
// once onto a QImage; the pixels must be where the recorded calls say.
TEST(ChartImage, FullRedrawLandsWhereTheRecordedCallsSay) {
  ensureApp();
  ChartFixture f;
  f.addGraph(0, 0);
  f.addGraph(1, 2);
  f.startSeries(1000);
  auto fill = [&](float red, float blue) {
    f.sample([&](SampleRecord& r) {
      r.graphValue[0] = red;
      r.graphValid[0] = true;
      r.graphValue[1] = blue;
      r.graphValid[1] = true;
    });
  };
  // Two runs of constant values give flat lines whose heights are known; red steps from 500 to 300
  // at the marker while blue stays at -700.
  for (int i = 0; i < 100; ++i) fill(500, -700);
  f.marker(2000);
  for (int i = 0; i < 100; ++i) fill(300, -700);

  QImage image(600, 400, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QtCanvas qt(painter);
  // The view is sized once, before either draw, so both canvases receive the same 600 x 400
  // layout.
  f.view.onSize(600, 400, qt);
  f.canvas.setMetric([](std::string_view text, const platform::FontSpec& font) {
    const QFontMetrics metrics(QtCanvas::fontOf(font));
    return platform::Size{
        metrics.horizontalAdvance(QString::fromLatin1(text.data(), qsizetype(text.size()))),
        metrics.height()};
  });
  f.view.draw(f.canvas);
  f.view.draw(qt);
  painter.end();

  const ChartLayout& l = f.view.layout();
  ASSERT_EQ(l.plotRight, 600 - l.leftMargin);

  // Value grid: grey from the left margin, the end point left out.
  const auto grid = f.horizontals(kGrey);
  ASSERT_EQ(grid.size(), 3u);
  for (const LineCall& line : grid) {
    EXPECT_EQ(pixel(image, line.from.x, line.from.y), kGrey);
    EXPECT_EQ(pixel(image, line.from.x + 5, line.from.y), kGrey);
    EXPECT_EQ(pixel(image, line.to.x - 1, line.from.y), kGrey);
    EXPECT_EQ(pixel(image, line.to.x, line.from.y), kWhite);
  }
  // The marker line.
  const auto markers = f.verticals(kMarkerRed);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(pixel(image, markers[0].from.x, 60), kMarkerRed);
  // The polylines at their recorded heights, on both sides of the marker.
  const auto red = f.segments(kRed);
  const auto blue = f.segments(kBlue);
  ASSERT_FALSE(red.empty());
  ASSERT_FALSE(blue.empty());
  // Segment 10 stems from the first hundred samples (red 500), the last segment from the hundred
  // after the marker (red 300).
  EXPECT_EQ(pixel(image, red[10].from.x, red[10].from.y), kRed);
  EXPECT_EQ(pixel(image, red.back().from.x, red.back().from.y), kRed);
  EXPECT_EQ(pixel(image, blue[10].from.x, blue[10].from.y), kBlue);
  // Ties the recorded height to the value itself; the pixel checks alone would also pass if both
  // canvases drew at the same wrong height.
  EXPECT_EQ(red[10].from.y, yOf(500));
  // Away from every line: the background.
  EXPECT_EQ(pixel(image, l.leftMargin + 12, 60), kWhite);

  // The first grid label: black glyph pixels on white inside its box, nothing else.
  const TextCall label = f.canvas.texts().front();
  const platform::Size box{QFontMetrics(QtCanvas::fontOf(label.font))
                               .horizontalAdvance(QString::fromStdString(label.text)),
                           l.textHeight};
  // Each pixel must be exactly black or white, so smoothed grey glyph edges would fail. The count
  // guards against an empty box, which would pass the colour check.
  int black = 0;
  for (int32_t y = label.at.y; y < label.at.y + box.cy; ++y) {
    for (int32_t x = label.at.x; x < label.at.x + box.cx; ++x) {
      const Rgb p = pixel(image, x, y);
      if (p == kBlack) ++black;
      EXPECT_TRUE(p == kBlack || p == kWhite) << x << "," << y;
    }
  }
  EXPECT_GT(black, 5);
}

TEST(ChartImage, ScreenImageStretchesOverTheClientArea) {
  ensureApp();
  ChartFixture f;
  f.screen[128 * 2 + 10] = 0x10;  // column 10, line 20
  f.graphicsMode = true;
  QImage image(600, 400, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QtCanvas qt(painter);
  f.view.onSize(600, 400, qt);
  f.view.draw(qt);
  painter.end();
  // x 10..11 of 128 is 46.9..51.6 of 600, y 20..21 of 64 is 125..131.3 of 400.
  EXPECT_EQ(pixel(image, 47, 125), kGrey);
  // The lit cell covers columns 47 to 51 and rows 125 to 130. The side checks at 45 and 53 leave a
  // pixel for rounding, while row 131 must already be white.
  EXPECT_EQ(pixel(image, 51, 130), kGrey);
  EXPECT_EQ(pixel(image, 49, 131), kWhite);
  EXPECT_EQ(pixel(image, 45, 128), kWhite);
  EXPECT_EQ(pixel(image, 53, 128), kWhite);
  EXPECT_EQ(pixel(image, 49, 123), kWhite);
}

TEST(QtCanvasMapping, IsotropicTakesTheSmallerScaleAnisotropicBoth) {
  struct Case {
    platform::MapMode mode;
    platform::Size window, viewport;
    platform::Point origin;
    QPointF in, out;
  };
  using platform::MapMode;
  // Text mode ignores the extents. With scales 3 and 2, anisotropic maps (10, 10) to (30, 20) and
  // isotropic to (20, 20). A negative viewport height flips y: 400 - 10 * 2 = 380. A window extent
  // of 0 counts as 1, so x = 5 + 1 * 600 = 605.
  for (const Case& c :
       {Case{MapMode::Text, {1, 1}, {5, 5}, {0, 0}, {3, 4}, {3, 4}},
        Case{MapMode::Anisotropic, {100, 100}, {300, 200}, {0, 0}, {10, 10}, {30, 20}},
        Case{MapMode::Isotropic, {100, 100}, {300, 200}, {0, 0}, {10, 10}, {20, 20}},
        Case{MapMode::Isotropic, {100, 100}, {300, -200}, {0, 400}, {10, 10}, {20, 380}},
        Case{MapMode::Anisotropic, {0, 64}, {600, 400}, {5, 0}, {1, 32}, {605, 200}}}) {
    platform::Mapping m{c.mode, c.window, c.viewport, c.origin};
    EXPECT_EQ(QtCanvas::transformOf(m).map(c.in), c.out)
        << int(c.mode) << " " << c.viewport.cx << "x" << c.viewport.cy;
  }
}

TEST(QtCanvasText, OpaqueBoxInTheBackgroundColourAndLatin1Text) {
  ensureApp();
  QImage image(100, 40, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  QtCanvas qt(painter);
  qt.selectFont({14, 400});
  // The literal is split because C is a hex digit and would otherwise be read as part of the
  // escape.
  const platform::Size extent = qt.textExtent(
      "\xB0"
      "C");
  EXPECT_EQ(extent.cy, QFontMetrics(QtCanvas::fontOf({14, 400})).height());
  EXPECT_EQ(extent.cx, QFontMetrics(QtCanvas::fontOf({14, 400}))
                           .horizontalAdvance(QString::fromUtf8("\xC2\xB0"
                                                                "C")));
  // Blanks have no glyph pixels, so what they paint is the background box alone, whatever the text
  // colour.
  const platform::Size blanks = qt.textExtent("  ");
  qt.setTextColour({255, 0, 0});
  qt.textOut(10, 5, "  ");
  painter.end();
  EXPECT_EQ(pixel(image, 10, 5), kWhite);
  // The box is half-open: its last pixel lies at start plus extent minus one, and the pixels just
  // outside it keep the black fill.
  EXPECT_EQ(pixel(image, 10 + blanks.cx - 1, 5 + blanks.cy - 1), kWhite);
  EXPECT_EQ(pixel(image, 10 + blanks.cx, 5), kBlack);
  EXPECT_EQ(pixel(image, 9, 5), kBlack);
  EXPECT_EQ(pixel(image, 10, 5 + blanks.cy), kBlack);
}

}  // namespace
}  // namespace vq::chart_test
