/*
 * Drives a BigView over a sample ring and a recording canvas, then checks the texts, positions,
 * colours and font it drew with. Samples go into the ring first; after a resize the next
 * viewUpdate fits the font and draws the newest sample, and paint repeats that drawing only once
 * viewUpdate has drawn from a slot past zero. Expected strings are built with formatValue and
 * expected positions from the canvas's own text measure, so they follow whatever font the view
 * picks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/FormatValue.h"
#include "core/TextSizeTable.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RecordingCanvas.h"
#include "shell/BigView.h"

namespace vq {
namespace {

using platform::testing::RecordingCanvas;

// A drawn row ends in these 20 blanks as a text call of its own, so a row of two values gives
// three calls.
const std::string kRowTail(20, ' ');

class BigViewTest : public ::testing::Test {
 protected:
  // All slots are active and have their own index as colour, so only a missing value in the sample
  // keeps a graph out of the drawing.
  BigViewTest() {
    catalogue.applyLanguage(Language::German);
    for (int g = 0; g < kGraphCount; ++g) {
      tables.graphs[g].slotFree = false;
      tables.graphs[g].colour = g;
      std::snprintf(tables.graphs[g].unitText, sizeof tables.graphs[g].unitText, "A");
    }
  }

  // NaN marks a graph without a value, and slots past the end of `values` keep the state of a
  // fresh SampleRecord. `values` must not be longer than kGraphCount, since it indexes the
  // record's arrays directly.
  void addSample(std::vector<float> values) {
    SampleRecord& s = tables.ring.beginSample();
    s = SampleRecord{};
    s.kind = entry::Sample;
    for (std::size_t g = 0; g < values.size(); ++g) {
      s.graphValid[g] = !std::isnan(values[g]);
      s.graphValue[g] = s.graphValid[g] ? values[g] : 0.0f;
    }
    // The record must be complete before this, because advance() is what makes it the newest
    // entry.
    tables.ring.advance();
  }

  std::string value(float v, int slot) const {
    char text[kValueTextSize];
    formatValue(text, sizeof text, v, tables.graphs[slot], Language::German);
    return text;
  }

  BigView makeView() { return BigView({tables, settings, catalogue, clock, {}}); }

  Tables tables;
  AppSettings settings;
  Catalogue catalogue;
  platform::testing::ManualClock clock;
};

// Slots 1 and 4 have no value, so slots 0, 2, 3, 5 and 6 close up without gaps. With one blank
// tail per row that makes 5 + 3 = 8 texts.
TEST_F(BigViewTest, FiveValuesWithRoomForTwoPerRowFillThreeRowsOfTwoTwoAndOne) {
  addSample({1.5f, NAN, 2.0f, 3.0f, NAN, 0.25f, 7.0f});
  addSample({1.5f, NAN, 2.0f, 3.0f, NAN, 0.25f, 7.0f});
  // Find a window that the bisection lays out with two values per row.
  BigView view = makeView();
  RecordingCanvas canvas;
  bool found = false;
  int32_t windowWidth = 100;
  // Clearing the canvas in each round leaves only the last layout's calls, and the break comes
  // before the step, so windowWidth is still the width that matched.
  for (; windowWidth < 2000; windowWidth += 7) {
    view.resize(windowWidth, 300);
    canvas.clear();
    view.viewUpdate(canvas);
    found = view.columns() == 2 && view.rows() >= 3;
    if (found) break;
  }
  ASSERT_TRUE(found);

  const auto texts = canvas.texts();
  const int pitch = view.rowPitch();
  const int h = view.fontHeight();
  EXPECT_EQ(canvas.state().font, (platform::FontSpec{h, 400}));
  EXPECT_EQ(pitch, 300 / view.rows());
  auto width = [&](const std::string& t) { return RecordingCanvas::defaultMetric(t, {h, 400}).cx; };
  const std::string v0 = value(1.5f, 0), v2 = value(2.0f, 2), v3 = value(3.0f, 3),
                    v5 = value(0.25f, 5), v6 = value(7.0f, 6);
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[0].text, v0);
  EXPECT_EQ(texts[0].at, (platform::Point{0, 0}));
  EXPECT_EQ(texts[0].colour, (platform::Rgb{255, 0, 0}));
  EXPECT_EQ(texts[1].text, v2);
  EXPECT_EQ(texts[1].at, (platform::Point{width(v0), 0}));
  EXPECT_EQ(texts[2].text, kRowTail);
  EXPECT_EQ(texts[2].at, (platform::Point{width(v0) + width(v2), 0}));
  EXPECT_EQ(texts[3].text, v3);
  EXPECT_EQ(texts[3].at, (platform::Point{0, pitch}));
  EXPECT_EQ(texts[4].text, v5);
  EXPECT_EQ(texts[5].text, kRowTail);
  EXPECT_EQ(texts[6].text, v6);
  EXPECT_EQ(texts[6].at, (platform::Point{0, 2 * pitch}));
  EXPECT_EQ(texts[6].colour, (platform::Rgb{0, 255, 255}));
  EXPECT_EQ(texts[7].text, kRowTail);
  EXPECT_EQ(texts[7].at, (platform::Point{width(v6), 2 * pitch}));
  // The grid comes from the font's own measure: a cell holds the widest text a graph can get.
  EXPECT_EQ(view.columns(), windowWidth / width(value(-5e-5f, 0)));
  EXPECT_EQ(view.rows(), std::max(1, 300 / RecordingCanvas::defaultMetric("X", {h, 400}).cy));
}

TEST_F(BigViewTest, TheFontIsTheLargestTheBisectionAcceptsAndIsFittedOnlyAfterASizeChange) {
  addSample({1, 2, 3});
  addSample({1, 2, 3});
  BigView view = makeView();
  view.resize(900, 500);
  RecordingCanvas canvas;
  view.viewUpdate(canvas);
  const int h = view.fontHeight();
  // Strictly more cells than values are asked for: three values need at least four cells. The test
  // probes one size on either side of h, not h itself.
  auto fits = [](int k, int w, int ht, int size) {
    return k < (w / textSize(size).textWidth) * (ht / textSize(size).lineHeight);
  };
  EXPECT_TRUE(fits(3, 900, 500, h - 1));
  EXPECT_FALSE(fits(3, 900, 500, h + 1));

  // More values do not refit until the size changes.
  addSample({1, 2, 3, 4, 5, 6, 7, 8});
  view.viewUpdate(canvas);
  EXPECT_EQ(view.fontHeight(), h);
  // The size is the same as before, yet the call alone makes the next viewUpdate fit the font to
  // the eight values.
  EXPECT_TRUE(view.resize(900, 500).invalidate);
  view.viewUpdate(canvas);
  EXPECT_LT(view.fontHeight(), h);

  // However small the window, the font stays at least 3 high and the grid has a cell.
  view.resize(5, 1);
  view.viewUpdate(canvas);
  EXPECT_EQ(view.fontHeight(), 3);
  EXPECT_EQ(view.rows(), 1);
  EXPECT_EQ(view.columns(), 1);
  EXPECT_EQ(view.rowPitch(), 1);
}

TEST_F(BigViewTest, RepaintWaitsForADrawingPastSlotZeroAndNoValuesDrawNothing) {
  BigView view = makeView();
  view.resize(600, 400);
  addSample({NAN, NAN});
  RecordingCanvas canvas;
  view.viewUpdate(canvas);  // slot 0 holds no value: nothing
  EXPECT_TRUE(canvas.calls().empty());
  view.paint(canvas);
  EXPECT_TRUE(canvas.calls().empty());

  addSample({4.0f});
  view.paint(canvas);  // the last drawing found slot 0
  EXPECT_TRUE(canvas.texts().empty());
  // This moves newestSlot() from 0 to 1, after which a repaint draws; its two texts are the value
  // and the row's tail.
  view.viewUpdate(canvas);
  EXPECT_EQ(view.newestSlot(), 1);
  canvas.clear();
  view.paint(canvas);
  ASSERT_EQ(canvas.texts().size(), 2u);
  EXPECT_EQ(canvas.texts()[0].text, value(4.0f, 0));
}

}  // namespace
}  // namespace vq
