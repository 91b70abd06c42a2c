#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>

#include "tests/displays/ChartFixture.h"

namespace vq::chart_test {
namespace {

std::vector<LineCall> polyline(const std::vector<Point>& points, Rgb pen) {
  std::vector<LineCall> out;
  for (std::size_t i = 1; i < points.size(); ++i) out.push_back({points[i - 1], points[i], pen});
  return out;
}

TEST(ChartRedraw, EmptyRingAndStartMarkerDrawOnlyTheValueGrid) {
  for (const bool withMarker : {false, true}) {
    ChartFixture f;
    f.addGraph(0, 0);
    if (withMarker) f.startSeries(1000);
    f.size();
    f.redraw();
    EXPECT_EQ(f.canvas.lines().size(), 3u) << withMarker;
    EXPECT_EQ(f.horizontals(kGrey).size(), 3u);
    EXPECT_TRUE(f.canvas.pixels().empty());
    EXPECT_EQ(f.view.nextX(), kLeft + 1);
    EXPECT_EQ(f.view.firstIndex(), 0);
  }
}

TEST(ChartRedraw, TwoEntriesDrawOnePixelPerValidGraphWithAColour) {
  ChartFixture f;
  f.addGraph(0, 0);
  f.addGraph(1, kNoColour);
  f.addGraph(2, 2);
  f.startSeries(1000);
  f.sample([](SampleRecord& r) {
    r.graphValue[0] = 1000;
    r.graphValid[0] = true;
    r.graphValue[1] = 500;
    r.graphValid[1] = true;
    r.graphValue[2] = -1000;  // not valid
  });
  f.size();
  f.redraw();
  EXPECT_EQ(f.canvas.pixels(), (std::vector<platform::testing::PixelCall>{{{kLeft, 92}, kRed}}));
  EXPECT_EQ(f.canvas.lines().size(), 3u);  // the grid
}

TEST(ChartRedraw, PolylineGoesOnAcrossAMarkerDrawnOnce) {
  ChartFixture f;
  f.addGraph(0, 0);
  f.addGraph(1, 1);
  f.startSeries(1000);
  f.sample(0);
  f.sample(500);
  f.sample(1000);
  f.marker(2000);
  f.sample(1500);
  f.sample(-500);
  f.size();
  f.redraw();
  const std::vector<Point> points{{29, 184}, {30, 138}, {31, 92}, {33, 46}, {34, 230}};
  EXPECT_EQ(f.segments(kRed), polyline(points, kRed));
  EXPECT_EQ(f.segments(kGreen), polyline(points, kGreen));
  EXPECT_EQ(f.segments(kMarkerRed),
            (std::vector<LineCall>{{{32, 1}, {32, kPlotHeight}, kMarkerRed}}));
  EXPECT_EQ(f.axis.minorGridMinutes, 2);  // the marker drawn set the spacing
  EXPECT_EQ(f.canvas.depth(), 0);
  EXPECT_EQ(f.view.nextIndex(), 6);
  EXPECT_EQ(f.view.nextX(), 35);
}

TEST(ChartRedraw, GraphWithoutColourDrawsWithThePenSelectedBefore) {
  struct Case {
    const char* name;
    bool redFirst;
    Rgb expectedPen;
  };
  for (const Case& c :
       {Case{"alone: the grid pen", false, kGrey}, Case{"after a red graph: red", true, kRed}}) {
    ChartFixture f;
    if (c.redFirst) f.addGraph(0, 0);
    f.addGraph(1, kNoColour);
    f.startSeries(1000);
    for (const float v : {1000.0f, -1000.0f, 0.0f}) {
      f.sample([&](SampleRecord& r) {
        r.graphValue[0] = 500;
        r.graphValid[0] = true;
        r.graphValue[1] = v;
        r.graphValid[1] = true;
      });
    }
    f.size();
    f.redraw();
    const auto uncoloured = polyline({{29, 92}, {30, 276}, {31, 184}}, c.expectedPen);
    std::vector<LineCall> drawn;
    for (const LineCall& l : f.segments(c.expectedPen))
      if (l.from.x != kLeft) drawn.push_back(l);                    // leave out the grid lines
    if (c.redFirst) drawn.erase(drawn.begin(), drawn.begin() + 2);  // graph 0's two segments
    EXPECT_EQ(drawn, uncoloured) << c.name;
  }
}

TEST(ChartRedraw, HeldRangeStartsAtTheScrollPosition) {
  ChartFixture f;
  f.addGraph(0, 0);
  f.startSeries(1000);
  f.samples(1000, [](int i) { return float(i % 100); });
  f.size();
  f.redraw();  // learns how many entries are hidden
  f.view.horizontalScroll(ScrollCode::ThumbPosition, 200);
  f.view.horizontalScroll(ScrollCode::EndScroll, 0);
  ASSERT_TRUE(f.chartHeld);
  f.redraw();
  EXPECT_EQ(f.view.firstIndex(), 200);
  EXPECT_EQ(f.view.shownCount(), kColumns);
  EXPECT_EQ(f.view.hiddenCount(), 1001 - kColumns);
  EXPECT_EQ(f.view.nextIndex(), 200 + kColumns);
  EXPECT_EQ(f.segments(kRed).back().to.x, kLeft + kColumns);
}

// Drives a measurement: every sample is drawn as a new column, and every invalidation is
// answered with a full redraw, as the widget does. The first sample also brings a full redraw
// (the evaluation's msg::Redraw for the new unit texts).
struct LiveRun {
  explicit LiveRun(int32_t capacity) : f(capacity) {
    f.addGraph(0, 0);
    f.startSeries(1000);
    f.size();
    f.redraw();
  }
  // Returns true when the sample brought a full redraw.
  bool step(float value) {
    f.sample(value);
    const ViewAction action = f.update(platform::msg::NewSample{});
    if (action.invalidate || f.tables.ring.count() == 2) {
      f.redraw();
      return true;
    }
    return false;
  }
  ChartFixture f;
};

TEST(ChartRedraw, LiveRunFollowsTheNewestSampleThroughTheRightEdge) {
  for (const int32_t capacity : {5000, 2000}) {
    LiveRun run(capacity);
    ChartFixture& f = run.f;
    int redraws = 0;
    for (int i = 0; i < 3000; ++i) {
      const bool redrawn = run.step(float(i % 200));
      const SampleRing& ring = f.tables.ring;
      const int32_t newest = ring.position() == 0 ? ring.capacity() - 1 : ring.position() - 1;
      ASSERT_EQ(f.view.nextIndex(), newest) << "capacity " << capacity << " sample " << i;
      ASSERT_FALSE(f.chartHeld);
      if (redrawn && ring.count() > kColumns) {
        // The newest sample jumpWidth columns before the right edge.
        ASSERT_EQ(f.view.nextX(), kPlotRight - kJump + 1) << "sample " << i;
        ++redraws;
      }
    }
    EXPECT_EQ(redraws, (3000 - kColumns) / kJump + 1) << capacity;
  }
}

// What else reaches a following chart between its samples. Before, a redraw between two jumps
// at the right edge (the focus coming back after a modal dialog) left the view short of the
// newest entry by the samples since the last jump, and samples drawn without a notification each
// were never caught up: at the fastest rate 20-25 s behind, for good.
struct Interruption {
  const char* name;
  // Runs at sample i in place of its plain step; false while the view is not drawn at all.
  std::function<bool(LiveRun&, int i)> at;
};

void PrintTo(const Interruption& c, std::ostream* out) { *out << c.name; }

struct ChartFollows : ::testing::TestWithParam<Interruption> {};

TEST_P(ChartFollows, TheNewestEntryIsTheLastDrawnAfterEveryInterruption) {
  for (const int32_t capacity : {5000, 2000}) {
    LiveRun run(capacity);
    ChartFixture& f = run.f;
    for (int i = 0; i < 3000; ++i) {
      if (!GetParam().at(run, i)) continue;
      const SampleRing& ring = f.tables.ring;
      const int32_t newest = ring.position() == 0 ? ring.capacity() - 1 : ring.position() - 1;
      ASSERT_EQ(f.view.nextIndex(), newest) << "capacity " << capacity << " sample " << i;
      ASSERT_FALSE(f.chartHeld);
    }
    // The next column draws the value just measured.
    if (!run.step(1500.0f)) {
      ASSERT_FALSE(f.segments(kRed).empty());
      EXPECT_EQ(f.segments(kRed).back().to.y, yOf(1500.0f)) << capacity;
    }
    EXPECT_EQ(f.view.nextIndex(),
              f.tables.ring.position() == 0 ? capacity - 1 : f.tables.ring.position() - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Interruptions, ChartFollows,
    ::testing::Values(
        // A full redraw every 37 samples, at every place between two jumps.
        Interruption{"RedrawBetweenJumps",
                     [](LiveRun& run, int i) {
                       run.step(float(i % 200));
                       if (i % 37 == 36) run.f.redraw();
                       return true;
                     }},
        // 80 samples while the frame is minimised: the view ignores their notifications.
        Interruption{"SamplesWhileMinimised",
                     [](LiveRun& run, int i) {
                       if (i % 400 >= 320) {
                         run.f.sample(float(i % 200));
                         run.f.canvas.clear();
                         EXPECT_EQ(
                             run.f.view.viewUpdate(platform::msg::NewSample{}, run.f.canvas, true),
                             ViewAction{});
                         return false;
                       }
                       run.step(float(i % 200));
                       return true;
                     }},
        // Two evaluations before the first one's notification: the second one's finds nothing
        // new.
        Interruption{"TwoSamplesPerNotification",
                     [](LiveRun& run, int i) {
                       run.step(float(i % 200));
                       if (i % 50 == 0) {
                         run.f.sample(1.0f);
                         run.f.sample(2.0f);
                         for (int k = 0; k < 2; ++k)
                           if (run.f.update(platform::msg::NewSample{}).invalidate) run.f.redraw();
                       }
                       return true;
                     }}),
    [](const ::testing::TestParamInfo<Interruption>& info) {
      return std::string(info.param.name);
    });

TEST(ChartRedraw, TimeGridLinesAndClockLabelsFollowTheInterval) {
  struct Case {
    int32_t interval;
    int samples;
    std::vector<int> lineMinutes;
    std::vector<int> labelMinutes;
  };
  for (const Case& c :
       {Case{1000, 300, {1, 2, 3, 4, 5}, {2, 4}}, Case{2000, 300, {2, 4, 6, 8, 10}, {5, 10}}}) {
    ChartFixture f;
    f.addGraph(0, 0);
    f.startSeries(c.interval);
    f.samples(c.samples, [](int) { return 0.0f; });
    f.size();
    f.redraw();
    const int perMinute = 60000 / c.interval;
    std::vector<LineCall> lines;
    for (int m : c.lineMinutes) {
      const int32_t x = kLeft + m * perMinute;
      lines.push_back({{x, 1}, {x, kPlotHeight}, kGrey});
    }
    EXPECT_EQ(f.verticals(kGrey), lines) << c.interval;
    std::vector<TextCall> labels;
    for (int m : c.labelMinutes) {
      char text[8];
      std::snprintf(text, sizeof text, "10:%02d", m);
      labels.push_back({{kLeft + m * perMinute - 17, kPlotHeight}, text, kBlack, {14, 400}});
    }
    EXPECT_EQ(f.textsAt(kPlotHeight), labels) << c.interval;
  }
}

TEST(ChartRedraw, FirstColumnsUseTheIntervalOfTheLastMarkerBeforeTheRange) {
  ChartFixture f;
  f.addGraph(0, 0);
  f.addGraph(1, 1);
  f.startSeries(60000);
  f.samples(600, [](int) { return 100.0f; });  // one per minute, 10:01 to 20:00
  f.marker(1000);
  f.samples(200, [](int) { return -100.0f; });  // one per second from 20:00:01
  f.size();
  f.redraw();
  f.view.horizontalScroll(ScrollCode::ThumbPosition, 200);
  f.view.horizontalScroll(ScrollCode::EndScroll, 0);
  f.axis.setFromInterval(250);  // whatever was in force before
  f.redraw();
  ASSERT_EQ(f.view.firstIndex(), 200);

  // Slot s lies at x = 28 + s - 200; the marker at slot 601.
  std::set<int32_t> expected;
  for (int s = 200; s <= 600; s += 20) expected.insert(kLeft + s - 200);  // every 20 minutes
  expected.insert(kLeft + 401 + 60);                                      // 20:01
  expected.insert(kLeft + 401 + 120);                                     // 20:02
  std::set<int32_t> drawn;
  for (const LineCall& l : f.verticals(kGrey)) drawn.insert(l.from.x);
  EXPECT_EQ(drawn, expected);

  std::set<std::string> labels;
  for (const TextCall& t : f.textsAt(kPlotHeight)) labels.insert(t.text);
  EXPECT_EQ(labels, (std::set<std::string>{"14:00", "15:00", "16:00", "17:00", "18:00", "19:00",
                                           "20:00", "20:02"}));
  EXPECT_EQ(f.verticals(kMarkerRed).size(), 1u);
  EXPECT_EQ(f.axis.minorGridMinutes, 1);
  EXPECT_EQ(f.axis.majorGridMinutes, 2);
}

TEST(ChartRedraw, EveryRedrawDrawsTheSameTimeGrid) {
  // The spacing of the first series must not be taken from the marker the last redraw ended on.
  ChartFixture f;
  f.addGraph(0, 0);
  f.startSeries(1000);
  f.samples(100, [](int) { return 500.0f; });  // 10:00:01 to 10:01:40
  f.marker(2000);
  f.samples(100, [](int) { return 300.0f; });  // to 10:05:00
  f.size();
  std::vector<std::vector<LineCall>> grids;
  for (int pass = 0; pass < 2; ++pass) {
    f.redraw();
    grids.push_back(f.verticals(kGrey));
  }
  const auto line = [](int32_t x) { return LineCall{{x, 1}, {x, kPlotHeight}, kGrey}; };
  // 10:01 (1 s: every minute), then 10:02 and 10:04 (2 s: even minutes).
  const std::vector<LineCall> expected{line(kLeft + 60), line(kLeft + 101 + 10),
                                       line(kLeft + 101 + 70)};
  EXPECT_EQ(grids[0], expected);
  EXPECT_EQ(grids[1], expected);
}

TEST(ChartRedraw, ScreenImageWhileTheGraphicsModeRuns) {
  ChartFixture f;
  f.addGraph(0, 0);
  f.startSeries(1000);
  f.samples(10, [](int) { return 1.0f; });
  f.size();
  f.screen[0] = 0x01;              // column 0, line 0
  f.screen[128 * 2 + 5] = 0x80;    // column 5, line 23
  f.screen[128 * 7 + 127] = 0x81;  // column 127, lines 56 and 63
  f.graphicsMode = true;
  EXPECT_TRUE(f.update(platform::msg::Redraw{}).invalidate);
  f.redraw();
  const platform::Mapping stretched{platform::MapMode::Anisotropic, {128, 64}, {600, 400}, {0, 0}};
  using platform::testing::RectCall;
  EXPECT_EQ(f.canvas.rects(), (std::vector<RectCall>{{{0, 0, 1, 1}, kGrey, stretched},
                                                     {{5, 23, 6, 24}, kGrey, stretched},
                                                     {{127, 56, 128, 57}, kGrey, stretched},
                                                     {{127, 63, 128, 64}, kGrey, stretched}}));
  EXPECT_TRUE(f.canvas.lines().empty());
  EXPECT_EQ(f.view.horizontalBar().total(), 128);

  // The graphs are back with the first redraw after the mode.
  f.graphicsMode = false;
  f.redraw();
  EXPECT_FALSE(f.segments(kRed).empty());
  EXPECT_EQ(f.view.horizontalBar().total(), 2000);
}

TEST(ChartPrint, OnePageWithTheScreenLayoutStretchedAndTheNewestValues) {
  ChartFixture f;
  f.addGraph(0, 0);
  f.addGraph(1, 2);
  f.startSeries(1000);
  f.samples(20, [](int i) { return float(i * 50); });
  f.size();
  f.view.print(f.canvas, {0, 0, 2400, 3200});
  EXPECT_EQ(f.view.printRect(), (platform::Rect{0, 0, 2400, 3200}));
  const platform::Mapping page{platform::MapMode::Anisotropic, {600, 400}, {2400, 3200}, {0, 0}};
  ASSERT_FALSE(f.canvas.lines().empty());
  for (const auto& call : f.canvas.calls()) {
    if (call.op == CanvasOp::LineTo || call.op == CanvasOp::TextOut) {
      ASSERT_EQ(call.state.mapping, page);
    }
  }
  const std::vector<TextCall> legend = f.textsAt(kLegendY);
  ASSERT_GE(legend.size(), 3u);
  EXPECT_EQ(legend[0], (TextCall{{0, kLegendY}, "   0.95 KV ", kRed, {14, 700}}));
  EXPECT_EQ(legend[1], (TextCall{{77, kLegendY}, "   0.95 KV ", kBlue, {14, 700}}));
  EXPECT_EQ(legend[2], (TextCall{{154, kLegendY}, "  ", kBlack, {14, 700}}));
  EXPECT_EQ(legend.back().at.x, 154 + 14 * int32_t(legend.size() - 3));
  EXPECT_LT(legend.back().at.x, 600);
  EXPECT_GE(legend.back().at.x + 14, 600);
}

TEST(ChartPrint, ScreenImageKeepsThePageViewport) {
  ChartFixture f;
  f.size();
  f.screen[1] = 0x02;
  f.graphicsMode = true;
  f.view.print(f.canvas, {0, 0, 2400, 3200});
  const platform::Mapping page{platform::MapMode::Anisotropic, {128, 64}, {2400, 3200}, {0, 0}};
  using platform::testing::RectCall;
  EXPECT_EQ(f.canvas.rects(), (std::vector<RectCall>{{{1, 1, 2, 2}, kGrey, page}}));
}

}  // namespace
}  // namespace vq::chart_test
