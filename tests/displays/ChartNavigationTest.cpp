#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/displays/ChartFixture.h"
#include "tests/displays/PlaybackFile.h"

namespace vq::chart_test {
namespace {

// 1000 samples in a ring of 2000, redrawn once so that the view knows how many are hidden.
struct Scrollable : ChartFixture {
  explicit Scrollable(int32_t percent = 10) {
    settings.traceBackPercent = percent;
    addGraph(0, 0);
    startSeries(1000);
    samples(1000, [](int i) { return float(i % 100); });
    size();
    redraw();
  }
  void drag(int32_t position) { view.horizontalScroll(ScrollCode::ThumbTrack, position); }
  void release() { view.horizontalScroll(ScrollCode::EndScroll, 0); }
};

TEST(ChartScroll, DraggingBackHoldsAndBackToWithinTheMarginFollows) {
  struct Case {
    int32_t percent, margin;
  };
  for (const Case& c : {Case{10, 14}, Case{4, 10}}) {  // jumpWidth 57 and 22
    Scrollable f(c.percent);
    const int32_t hidden = f.view.hiddenCount();
    ASSERT_EQ(hidden, 1001 - (kColumns - f.view.layout().jumpWidth));

    f.drag(100);
    EXPECT_TRUE(f.chartHeld);
    EXPECT_TRUE(f.view.dragging());
    f.drag(hidden - c.margin);
    f.release();
    EXPECT_TRUE(f.chartHeld) << c.percent;
    EXPECT_FALSE(f.view.dragging());
    EXPECT_EQ(f.view.hScroll(), hidden - c.margin);

    f.drag(hidden - c.margin + 1);
    EXPECT_FALSE(f.chartHeld) << c.percent;
    f.release();
    EXPECT_FALSE(f.chartHeld);
    EXPECT_EQ(f.view.hScroll(), hidden - 1);
    EXPECT_EQ(f.view.horizontalBar().position(), hidden - 1);

    // Following again: the redraw shows the newest sample before the right edge.
    f.redraw();
    EXPECT_EQ(f.view.nextIndex(), 1000);
    EXPECT_EQ(f.view.nextX(), kPlotRight - f.view.layout().jumpWidth + 1);
  }
}

TEST(ChartScroll, LineAndPageStepsHoldTooAndSettleOnTheBar) {
  Scrollable f;
  // A following view's bar stands at the newest entries.
  const int32_t end = f.view.hiddenCount() - 1;
  ASSERT_EQ(f.view.hScroll(), end);
  ASSERT_EQ(f.view.horizontalBar().position(), end);
  f.view.horizontalScroll(ScrollCode::PageBack, 0);
  EXPECT_EQ(f.view.hScroll(), end);  // the position before the bar moved
  f.release();
  EXPECT_EQ(f.view.hScroll(), end - 200);  // a tenth of the ring
  EXPECT_TRUE(f.chartHeld);
  f.view.horizontalScroll(ScrollCode::LineBack, 0);
  f.release();
  EXPECT_EQ(f.view.hScroll(), end - 220);
  f.redraw();
  EXPECT_EQ(f.view.firstIndex(), end - 220);
}

TEST(ChartScroll, FullRingFollowsAgainNearTheEndOfTheBar) {
  ChartFixture f;
  f.addGraph(0, 0);
  f.startSeries(1000);
  f.samples(2500, [](int i) { return float(i % 100); });
  f.size();
  f.redraw();
  const int32_t limit = 2000 - 600;
  f.view.horizontalScroll(ScrollCode::ThumbTrack, limit - 15);
  f.view.horizontalScroll(ScrollCode::EndScroll, 0);
  EXPECT_TRUE(f.chartHeld);
  f.view.horizontalScroll(ScrollCode::ThumbTrack, limit - 14);
  f.view.horizontalScroll(ScrollCode::EndScroll, 0);
  EXPECT_FALSE(f.chartHeld);
  EXPECT_EQ(f.view.hScroll(), limit - 1);
  f.redraw();
  EXPECT_EQ(f.view.nextIndex(), 500);  // the newest slot
}

TEST(ChartScroll, HeldViewKeepsItsEntriesWhileSamplesArrive) {
  struct Case {
    const char* name;
    int filled;
    bool dragging;
    int32_t drop;  // how far hScroll falls over 5 samples
  };
  for (const Case& c : {Case{"full ring loses its oldest entries", 2500, false, 5},
                        Case{"while the box is dragged", 2500, true, 0},
                        Case{"ring not full: the oldest entry stays", 1000, false, 0}}) {
    ChartFixture f;
    f.addGraph(0, 0);
    f.startSeries(1000);
    f.samples(c.filled, [](int) { return 0.0f; });
    f.size();
    f.redraw();
    f.view.horizontalScroll(ScrollCode::ThumbTrack, 300);
    if (!c.dragging) f.view.horizontalScroll(ScrollCode::EndScroll, 0);
    ASSERT_TRUE(f.chartHeld);
    for (int i = 0; i < 5; ++i) {
      f.sample(0);
      EXPECT_EQ(f.update(platform::msg::NewSample{}), (ViewAction{1, false}));
      EXPECT_TRUE(f.canvas.calls().size() <= 1u) << c.name;  // at most the font
    }
    EXPECT_EQ(f.view.hScroll(), 300 - c.drop) << c.name;
    EXPECT_EQ(f.view.horizontalBar().position(), 300 - c.drop) << c.name;
  }
}

TEST(ChartScroll, PlaybackStaysHeldAtTheEnd) {
  ChartFixture f;
  ASSERT_TRUE(startPlayback(f, 1000));
  ASSERT_TRUE(f.chartHeld);
  f.size();
  f.redraw();
  EXPECT_EQ(f.view.firstIndex(), 0);
  const int32_t hidden = f.view.hiddenCount();
  f.view.horizontalScroll(ScrollCode::ThumbTrack, hidden);
  f.view.horizontalScroll(ScrollCode::EndScroll, 0);
  EXPECT_TRUE(f.chartHeld);
  EXPECT_EQ(f.view.hScroll(), hidden - 1);
  f.redraw();
  EXPECT_EQ(f.view.nextIndex(), f.tables.ring.position() - 1);
}

// Start after paging through a recording: the measurement's samples follow the recording's in
// the ring, and the chart must show them, with a graph defined during the playback. Before, the
// view kept the paged scroll position and went on through the recording's samples, its legend
// showing their values.
TEST(ChartScroll, StartAfterPagingAPlaybackShowsTheLiveSamples) {
  for (const int32_t liveSamples : {50, 700}) {  // within the recording's screen, and beyond it
    ChartFixture f;
    ASSERT_TRUE(startPlayback(f, 5000));
    f.size();
    const auto page = [&](void (Playback::*command)()) {
      (f.playback.*command)();
      f.playback.loadScreen();  // msg::Playback
      ASSERT_TRUE(f.update(platform::msg::Redraw{}).invalidate);
      f.redraw();
    };
    page(&Playback::readNext);
    page(&Playback::readBefore);
    ASSERT_TRUE(f.chartHeld);

    // Start: the playback ends (the set-up of before it comes back), the view follows, the
    // rate's marker column, the new series and the redraw.
    f.playback.endPlayback(true);
    f.addGraph(2, 2);  // blue, a graph the playback's file did not have
    f.chartHeld = false;
    f.update(platform::msg::RateMarker{});
    f.marker(250);
    ASSERT_TRUE(f.update(platform::msg::Redraw{}).invalidate);
    f.redraw();
    for (int i = 0; i < liveSamples; ++i) {
      f.sample(1500.0f);
      const ViewAction action = f.update(platform::msg::NewSample{});
      const SampleRing& ring = f.tables.ring;
      const int32_t newest = ring.position() == 0 ? ring.capacity() - 1 : ring.position() - 1;
      if (action.invalidate) {
        f.redraw();
      } else if (i > 0) {
        // The new column and the legend: the value just measured, in both graphs.
        ASSERT_FALSE(f.segments(kBlue).empty()) << i;
        EXPECT_EQ(f.segments(kBlue).back().to.y, yOf(1500.0f)) << i;
        std::size_t blueTexts = 0;
        for (const TextCall& t : f.textsAt(kLegendY)) blueTexts += t.colour == kBlue;
        EXPECT_EQ(blueTexts, 1u) << i;
      }
      ASSERT_EQ(f.view.nextIndex(), newest) << liveSamples << " live, sample " << i;
    }
    f.redraw();
    const std::vector<LineCall> blue = f.segments(kBlue);
    ASSERT_FALSE(blue.empty());
    EXPECT_EQ(blue.back().to, (Point{f.view.nextX() - 1, yOf(1500.0f)}));
    EXPECT_EQ(int(blue.size()), std::min(liveSamples - 1, f.view.shownCount())) << liveSamples;
  }
}

TEST(ChartScroll, VerticalPositionIsReadBeforeTheBarMoves) {
  ChartFixture f;
  f.settings.zoomFactor = 2.0f;
  f.size();
  EXPECT_TRUE(f.view.verticalScroll(ScrollCode::LineForward, 0).invalidate);
  EXPECT_EQ(f.view.vScroll(), 0);
  f.view.verticalScroll(ScrollCode::EndScroll, 0);
  EXPECT_EQ(f.view.vScroll(), 7);  // a hundredth of the 799 pixel range
  f.view.verticalScroll(ScrollCode::ToEnd, 0);
  f.view.verticalScroll(ScrollCode::EndScroll, 0);
  EXPECT_EQ(f.view.vScroll(), 399);
}

// 300 samples from slot 1, slot k holding k * 5 for graph 0 (red) and -k for graph 3 (blue, not
// valid in odd slots).
struct Readable : ChartFixture {
  Readable() {
    addGraph(0, 0);
    addGraph(3, 2);
    startSeries(1000);
    for (int k = 1; k <= 300; ++k) {
      sample([k](SampleRecord& r) {
        r.graphValue[0] = float(k * 5);
        r.graphValid[0] = true;
        r.graphValue[3] = float(-k);
        r.graphValid[3] = k % 2 == 0;
      });
    }
    size();
    redraw();
  }
  std::vector<std::string> legend() const {
    std::vector<std::string> out;
    for (const TextCall& t : textsAt(kLegendY))
      if (t.text != "  ") out.push_back(t.text);
    return out;
  }
};

TEST(ChartReadOut, ClickShowsTheValuesOfTheClickedColumn) {
  struct Case {
    int32_t x;
    bool shown;
    int32_t slot;
    std::vector<std::string> legend;
  };
  for (const Case& c : {Case{27, false, 0, {}}, Case{573, false, 0, {}},
                        Case{kLeft + 301, false, 0, {}},  // beyond the filled part
                        Case{kLeft + 100, true, 100, {"    500 V ", "   -100 V "}},
                        Case{kLeft + 7, true, 7, {"   35.0 V ", "  -7.00 V "}},  // not valid: shown
                        Case{kLeft, true, 0, {"   0.00 V ", "   0.00 V "}}}) {
    Readable f;
    f.canvas.clear();
    f.view.click({c.x, 200}, f.canvas);
    EXPECT_EQ(f.view.cursorActive(), c.shown) << c.x;
    if (!c.shown) {
      EXPECT_TRUE(f.canvas.calls().empty()) << c.x;
      continue;
    }
    EXPECT_EQ(f.view.cursorIndex(), c.slot);
    EXPECT_EQ(f.legend(), c.legend) << c.x;
    const std::vector<TextCall> texts = f.textsAt(kLegendY);
    EXPECT_EQ(texts[0].colour, kRed);
    EXPECT_EQ(texts[1].colour, kBlue);
    EXPECT_EQ(texts[0].font, (platform::FontSpec{14, 700}));
    EXPECT_GE(texts.back().at.x + 14, 600);
  }
}

TEST(ChartReadOut, ClickInAHeldRangeCountsFromItsFirstSlot) {
  Readable f;
  f.samples(700, [](int) { return 1.0f; });
  f.redraw();
  f.view.horizontalScroll(ScrollCode::ThumbPosition, 200);
  f.view.horizontalScroll(ScrollCode::EndScroll, 0);
  f.redraw();
  ASSERT_EQ(f.view.firstIndex(), 200);
  f.view.click({kLeft + 10, 5}, f.canvas);
  EXPECT_EQ(f.view.cursorIndex(), 210);
}

TEST(ChartReadOut, StaysUntilADoubleClickAndTheNextSample) {
  Readable f;
  f.view.click({kLeft + 100, 200}, f.canvas);

  // Live drawing leaves the legend line alone.
  f.sample(1000);
  f.update(platform::msg::NewSample{});
  EXPECT_FALSE(f.segments(kRed).empty());
  EXPECT_TRUE(f.textsAt(kLegendY).empty());

  // A full redraw shows the clicked values again.
  f.redraw();
  EXPECT_EQ(f.legend(), (std::vector<std::string>{"    500 V ", "   -100 V "}));

  // The double click redraws nothing; the next sample writes the live legend.
  f.canvas.clear();
  f.view.doubleClick();
  EXPECT_FALSE(f.view.cursorActive());
  EXPECT_TRUE(f.canvas.calls().empty());
  f.sample(1500);
  f.update(platform::msg::NewSample{});
  EXPECT_EQ(f.legend(), (std::vector<std::string>{"   1.50 KV ", "   1.50 KV "}));
}

}  // namespace
}  // namespace vq::chart_test
