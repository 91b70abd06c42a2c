/*
 * Checks the large-digit views by looking at the pixels they leave on their surface. Samples go
 * into the ring first; a message, through the queue for the pane or handed straight to the window,
 * then makes the widget draw them. The simpler tests count pixels of a graph's colour. The
 * parameterised ones run a second view on the same sources with a recording canvas, whose list of
 * texts and places tells where whole text must be found in the widget's image.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "DialogTestSupport.h"
#include "displays/WindowId.h"
#include "platform/qt/QtCanvas.h"
#include "platform/testing/RecordingCanvas.h"
#include "shell/qt/BigTextPane.h"
#include "shell/qt/BigTextWindow.h"
#include "tests/displays_qt/TextInk.h"

namespace vq {
namespace {

// Counts exact matches only, so edge pixels blended with the background by smoothing are left out;
// the limits in the tests are lower bounds for that reason.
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
    // Graph 1 stays free between the two in use, so the views must go by graph index and not by
    // the order of lines.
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
  // Both samples are in the ring before either message is handled, so the pane has to cope with
  // messages that lag behind the data.
  for (int i = 0; i < 2; ++i) ctx.queue.post(WindowId::BigTextPane, platform::msg::NewSample{});
  ctx.queue.dispatchPending();
  testing::saveShot(pane, "big-text-pane");
  EXPECT_GT(countColour(pane.surface(), qRgb(255, 0, 0)), 30);  // graph 1
  EXPECT_GT(countColour(pane.surface(), qRgb(0, 0, 255)), 30);  // graph 3
  EXPECT_TRUE(pane.view().maxRow(2).valid);
  // Index 2 is graph 3, whose values were 3 and 4.
  EXPECT_FLOAT_EQ(pane.view().maxRow(2).value, 4.0f);

  // A redraw fits the font again for the pane's size and draws everything anew.
  pane.resize(200, 420);
  testing::processEvents();
  // Taken after the resize has been delivered; the redraw at an unchanged size must arrive at the
  // same height.
  const int narrow = pane.view().fontHeight();
  ctx.queue.post(WindowId::BigTextPane, platform::msg::Redraw{});
  ctx.queue.dispatchPending();
  EXPECT_EQ(pane.view().fontHeight(), narrow);
  EXPECT_EQ(pane.surface().size(), QSize(200, 420));
  EXPECT_GT(countColour(pane.surface(), qRgb(0, 0, 255)), 10);
}

TEST_F(BigTextPaneTest, GoingAwayTakesThePaneOffTheBus) {
  {
    BigTextPane pane(ctx.app, ctx.queue, nullptr);
    EXPECT_TRUE(ctx.queue.isRegistered(WindowId::BigTextPane));
  }
  EXPECT_FALSE(ctx.queue.isRegistered(WindowId::BigTextPane));
}

// The demo's four graphs: volts, kilohms of a 4 1/2-digit meter, AC volts and degrees.
struct PaneCase {
  // Becomes part of the test's name and of the screenshot's, so it may hold only letters, digits
  // and underscores, as googletest demands.
  const char* name;
  Language language;
  bool showTime;
  int width, height;
};
// Lets googletest print the case by name instead of as raw bytes.
void PrintTo(const PaneCase& c, std::ostream* os) { *os << c.name; }

class BigTextPaneLines : public ::testing::TestWithParam<PaneCase> {
 protected:
  BigTextPaneLines() {
    testing::qtApp();
    // The degree sign and the C are separate literals because a hex escape takes in every hex
    // digit that follows, and C is one.
    const char* units[] = {"V", "OHM", "V~",
                           "\xB0"
                           "C"};
    for (int g = 0; g < 4; ++g) {
      GraphRecord& r = ctx.tables.graphs[g];
      r.slotFree = false;
      r.colour = g;
      r.displayCounts = g == 1 ? 20000 : 4000;
      std::snprintf(r.unitText, sizeof r.unitText, "%s", units[g]);
    }
    // Settings and language are in place before the test body builds a view, since they decide
    // what is laid out.
    ctx.settings.showTime = GetParam().showTime;
    ctx.app.catalogue.applyLanguage(GetParam().language);
  }
  void addSample(int32_t seconds, std::array<float, 4> values) {
    SampleRecord& s = ctx.tables.ring.beginSample();
    s = SampleRecord{};
    s.kind = entry::Sample;
    s.time.seconds = seconds;
    for (int g = 0; g < 4; ++g) {
      s.graphValid[g] = true;
      s.graphValue[g] = values[g];
    }
    ctx.tables.ring.advance();
  }
  testing::TestContext ctx;
};

TEST_P(BigTextPaneLines, EveryLineIsDrawnWholeInsideThePane) {
  const PaneCase& c = GetParam();
  BigTextPane pane(ctx.app, ctx.queue, nullptr);
  pane.resize(c.width, c.height);
  pane.show();
  testing::processEvents();
  // A twin view on the same sources, measuring with the real font, says what the pane drew where.
  BigTextView twin({ctx.app.tables, ctx.app.settings, ctx.app.catalogue, ctx.app.clock, {}});
  platform::testing::RecordingCanvas recorded;
  // Set before resize, which fits the font by measuring; another metric would give the twin other
  // sizes and places than the pane.
  recorded.setMetric(text_ink::realMetric);
  twin.resize(recorded, c.width, c.height);
  // Without the same number of lines the twin's places would say nothing about the pane, so the
  // test stops here.
  ASSERT_EQ(twin.lineCount(), pane.view().lineCount());

  // Zeros and threes: a wiped top row turns them into U and 5.
  const std::array<float, 4> samples[] = {{0.300f, 1053.0f, 230.0f, 20.3f},
                                          {3.03f, 1009.0f, 233.0f, 30.0f},
                                          {2.00f, 1036.0f, 229.0f, 23.0f}};
  // 13 * 3600 = 46800, and the samples carry 46801, 46802 and 46803.
  int32_t t = 13 * 3600;
  for (const auto& values : samples) {
    addSample(++t, values);
    ctx.queue.post(WindowId::BigTextPane, platform::msg::NewSample{});
    ctx.queue.dispatchPending();
    // The twin has to see each sample in turn, as the pane does, to hold the same values; what it
    // draws on the way is thrown away.
    platform::testing::RecordingCanvas scratch;
    twin.viewUpdate(scratch, platform::msg::NewSample{});
  }
  ctx.queue.post(WindowId::BigTextPane, platform::msg::Redraw{});
  ctx.queue.dispatchPending();
  // Drops what resize may have recorded, so only the one full painting is compared with the pane's
  // redrawn surface.
  recorded.clear();
  twin.paint(recorded);
  testing::saveShot(pane, QStringLiteral("big-text-lines-") + QString::fromLatin1(c.name));
  text_ink::expectAllTextsWhole(pane.surface(), recorded);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BigTextPaneLines,
    ::testing::Values(PaneCase{"DemoPaneGermanNoTime", Language::German, false, 160, 420},
                      PaneCase{"DemoPaneEnglishNoTime", Language::English, false, 160, 420},
                      PaneCase{"DemoPaneGermanTime", Language::German, true, 160, 420},
                      PaneCase{"WidePaneEnglishTime", Language::English, true, 420, 400},
                      PaneCase{"TallPaneGerman", Language::German, false, 400, 1100}),
    [](const ::testing::TestParamInfo<PaneCase>& info) { return std::string(info.param.name); });

// A suite name of its own gives the window its own list of sizes while it shares the graphs and
// addSample of the pane's fixture.
class BigTextWindowValues : public BigTextPaneLines {};

TEST_P(BigTextWindowValues, EveryValueIsDrawnWholeInsideTheWindow) {
  const PaneCase& c = GetParam();
  BigTextWindow window(ctx.app, nullptr);
  window.resize(c.width, c.height);
  window.show();
  testing::processEvents();
  BigView twin({ctx.app.tables, ctx.app.settings, ctx.app.catalogue, ctx.app.clock, {}});
  twin.resize(c.width, c.height);
  addSample(1, {2.10f, 1489.0f, 230.0f, 21.3f});
  addSample(2, {0.300f, 1053.0f, 233.0f, 30.0f});
  // One message stands for both samples, and the twin likewise gets a single update, so both start
  // from the same state.
  window.handleMessage(platform::msg::NewSample{});
  platform::testing::RecordingCanvas recorded;
  // The window's twin is resized without a canvas, so the real metric only has to be there by the
  // update that measures and draws.
  recorded.setMetric(text_ink::realMetric);
  twin.viewUpdate(recorded);
  // Equal font heights show that both fitted the text alike, which the comparison of places relies
  // on.
  ASSERT_EQ(twin.fontHeight(), window.view().fontHeight());
  testing::saveShot(window, QStringLiteral("big-text-window-") + QString::fromLatin1(c.name));
  text_ink::expectAllTextsWhole(window.surface(), recorded);
}

// From nearly square to very flat, so that the fitting is tried with both little width and little
// height.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BigTextWindowValues,
    ::testing::Values(PaneCase{"WideGerman", Language::German, false, 700, 300},
                      PaneCase{"SquareEnglish", Language::English, false, 400, 300},
                      PaneCase{"FlatGerman", Language::German, false, 1000, 120}),
    [](const ::testing::TestParamInfo<PaneCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vq
