#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>

#include "DialogTestSupport.h"
#include "platform/qt/QtCanvas.h"
#include "shell/qt/BigTextPane.h"

namespace vq {
namespace {

using platform::WindowId;

int countColour(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == colour) ++n;
  return n;
}

class BigTextPaneTest : public ::testing::Test {
 protected:
  BigTextPaneTest() {
    testing::qtApp();
    for (int g : {0, 2}) {
      GraphRecord& r = ctx.tables.graphs[g];
      r.slotFree = false;
      r.colour = g;
      std::snprintf(r.unitText, 5, "V");
    }
  }
  void addSample(float a, float b) {
    SampleRecord& s = ctx.tables.ring.beginSample();
    s = SampleRecord{};
    s.kind = entry::Sample;
    s.graphValid[0] = s.graphValid[2] = true;
    s.graphValue[0] = a;
    s.graphValue[2] = b;
    ctx.tables.ring.advance();
  }
  testing::TestContext ctx;
};

TEST_F(BigTextPaneTest, NewSamplesAreDrawnIntoTheSurfaceInEachGraphsColour) {
  BigTextPane pane(ctx.app, ctx.queue, nullptr);
  EXPECT_TRUE(ctx.queue.isRegistered(WindowId::BigTextPane));
  pane.resize(360, 420);
  pane.show();
  testing::processEvents();
  EXPECT_GT(pane.view().lineCount(), 6);

  addSample(1.0f, 3.0f);
  addSample(2.0f, 4.0f);
  for (int i = 0; i < 2; ++i)
    ctx.queue.post(WindowId::BigTextPane, platform::makeMessage(platform::UM_VIEW_UPDATE, 0));
  ctx.queue.dispatchPending();
  testing::saveShot(pane, "big-text-pane");
  EXPECT_GT(countColour(pane.surface(), qRgb(255, 0, 0)), 30);  // graph 1
  EXPECT_GT(countColour(pane.surface(), qRgb(0, 0, 255)), 30);  // graph 3
  EXPECT_TRUE(pane.view().maxRow(2).valid);
  EXPECT_FLOAT_EQ(pane.view().maxRow(2).value, 4.0f);

  // A redraw fits the font again for the pane's size and draws everything anew.
  pane.resize(200, 420);
  testing::processEvents();
  const int narrow = pane.view().fontHeight();
  ctx.queue.post(WindowId::BigTextPane, platform::makeMessage(platform::UM_VIEW_UPDATE, 255));
  ctx.queue.dispatchPending();
  EXPECT_EQ(pane.view().fontHeight(), narrow);
  EXPECT_EQ(pane.surface().size(), QSize(200, 420));
  EXPECT_GT(countColour(pane.surface(), qRgb(0, 0, 255)), 10);
}

TEST_F(BigTextPaneTest, TheGermanDecimalCommaKeepsItsTailBelowTheLine) {
  // Only the comma reaches below the first line's baseline, into the top of the line below,
  // which has no ink that high.
  for (const Language lang : {Language::English, Language::German}) {
    ctx.app.catalogue.applyLanguage(lang);
    BigTextPane pane(ctx.app, ctx.queue, nullptr);
    pane.resize(360, 420);
    pane.show();
    testing::processEvents();
    addSample(1.5f, 3.5f);
    addSample(2.5f, 4.5f);
    ctx.queue.post(WindowId::BigTextPane, platform::makeMessage(platform::UM_VIEW_UPDATE, 0));
    ctx.queue.dispatchPending();
    const int baseline = pane.view().linePitch();
    const QImage band =
        pane.surface().copy(0, baseline, pane.width(), std::max(pane.view().fontHeight() / 10, 1));
    const int tail = countColour(band, qRgb(255, 0, 0));
    if (lang == Language::German) {
      EXPECT_GT(tail, 0);
    } else {
      EXPECT_EQ(tail, 0);
    }
  }
}

TEST_F(BigTextPaneTest, GoingAwayTakesThePaneOffTheBus) {
  {
    BigTextPane pane(ctx.app, ctx.queue, nullptr);
    EXPECT_TRUE(ctx.queue.isRegistered(WindowId::BigTextPane));
  }
  EXPECT_FALSE(ctx.queue.isRegistered(WindowId::BigTextPane));
}

TEST(ViewFontAscent, MatchesTheAscentOfTheFontTheCanvasDraws) {
  testing::qtApp();
  QImage image(10, 10, QImage::Format_RGB32);
  QPainter painter(&image);
  platform::QtCanvas canvas(painter);
  for (int h : {7, 10, 16, 24, 40, 64, 100, 180}) {
    canvas.selectFont({h, 400});
    const QFontMetrics real(platform::QtCanvas::fontOf({h, 400}), &image);
    EXPECT_NEAR(viewFontAscent(canvas), real.ascent(), 1) << h;
  }
}

}  // namespace
}  // namespace vq
