// The chart view on a 1920 x 1080 client area with eight graphs over a full ring of a million
// entries: the full redraw (the value grid, the search for the last series marker before the
// shown range, eight polylines with their time marks), autoScale() next to a plain copy of the
// ring's memory, and the drawing of one new sample. The canvas does nothing, so the figures are
// the view's own work.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/AppSettings.h"
#include "core/Catalogue.h"
#include "core/Playback.h"
#include "core/Tables.h"
#include "displays/ChartView.h"
#include "displays/ViewRouter.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemoryFileSystem.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/ScriptedUi.h"

namespace {

using namespace vq;

class NullCanvas : public platform::Canvas {
 public:
  void selectPen(platform::Rgb) override {}
  void selectStockPen(platform::StockPen) override {}
  void setTextColour(platform::Rgb) override {}
  void setBackgroundColour(platform::Rgb) override {}
  void selectFont(const platform::FontSpec&) override {}
  void moveTo(int32_t, int32_t) override {}
  void lineTo(int32_t, int32_t) override {}
  void setPixel(int32_t, int32_t, platform::Rgb) override {}
  void fillSolidRect(const platform::Rect&, platform::Rgb) override {}
  void textOut(int32_t, int32_t, std::string_view) override {}
  // Arial of the chart's 24-pixel font, roughly.
  platform::Size textExtent(std::string_view text) override {
    return {static_cast<int32_t>(text.size()) * 12, 27};
  }
  void save() override {}
  void restore() override {}
  void setMapping(const platform::Mapping& m) override { mapping_ = m; }
  platform::Mapping mapping() const override { return mapping_; }

 private:
  platform::Mapping mapping_;
};

constexpr int32_t kRingSlots = 1000000;

// A measurement that has run long enough to wrap the ring: the start marker now sits in the
// oldest slot, a whole ring away from the range shown at the newest samples.
struct Chart {
  Chart() {
    tables.ring.allocate(kRingSlots);
    for (int g = 0; g < kGraphCount; ++g) {
      GraphRecord& graph = tables.graphs[g];
      graph.slotFree = false;
      graph.colour = g;
      std::strcpy(graph.unitText, "V");
    }
    tables.ring.reset(1000, clock.now());
    for (int i = 0; i < kRingSlots + kRingSlots / 5; ++i) append(i);
    view.onSize(1920, 1080, canvas);
    view.draw(canvas);
    // To the end of the bar: the chart follows the newest samples again.
    view.horizontalScroll(ScrollCode::ToEnd, 0);
    view.horizontalScroll(ScrollCode::EndScroll, 0);
    view.draw(canvas);
  }
  void append(int i) {
    clock.advance(std::chrono::milliseconds(1000));
    SampleRecord& r = tables.ring.beginSample();
    r.kind = entry::Sample;
    r.time = clock.now();
    for (int g = 0; g < kGraphCount; ++g) {
      r.graphValue[g] = float(1000.0 * std::sin(i * 0.001 + g));
      r.graphValid[g] = true;
    }
    for (bool& v : r.portValid) v = false;
    tables.ring.advance();
  }

  Tables tables;
  AppSettings settings;
  Catalogue catalogue;
  TimeAxis axis;
  platform::testing::ScriptedUi ui;
  platform::testing::RecordingBus bus;
  ViewRouter views{bus};
  platform::testing::ManualClock clock{1042624800};
  platform::MemoryFileSystem files;
  std::atomic<bool> graphicsMode{false};
  GraphicsScreen screen{};
  bool chartHeld = false;
  Playback playback{tables,
                    catalogue,
                    ui,
                    views,
                    clock,
                    files,
                    PlaybackLinks{graphicsMode, screen, chartHeld, axis}};
  ChartView view{ChartViewLinks{tables, settings, catalogue, axis, playback, chartHeld,
                                graphicsMode, screen, ui, clock}};
  NullCanvas canvas;
};

Chart& chart() {
  static Chart* c = new Chart;
  return *c;
}

// The redraw of an unchanged ring: autoScale() finds the position unmoved and does not recompute;
// the spacing in force comes from the ring's marker index, not from a walk back over the ring.
void BM_ChartFullRedraw(benchmark::State& state) {
  Chart& c = chart();
  for (auto _ : state) {
    c.view.draw(c.canvas);
    benchmark::DoNotOptimize(c.view.nextIndex());
  }
}
BENCHMARK(BM_ChartFullRedraw)->Unit(benchmark::kMillisecond);

// The automatic scale pass (computeAutoScale) after each new sample of a measurement that has
// wrapped the ring (what the X-Y display asks at every sample), and in the same iterations one copy
// of the ring's memory; the counter copy_ratio is the pass's time over the copy's. rebuild_ms is
// the pass over every slot that a playback screen or a Restart costs once.
void BM_ChartAutoScale(benchmark::State& state) {
  Chart& c = chart();
  const std::size_t bytes = sizeof(SampleRecord) * kRingSlots;
  auto copy = std::make_unique<SampleRecord[]>(kRingSlots);
  std::memcpy(copy.get(), c.tables.ring.data(), bytes);  // touch the pages once
  double scaleSeconds = 0, copySeconds = 0;
  int i = 0;
  for (auto _ : state) {
    c.append(i++);
    // The copy costs far more than the pass now: one in a hundred iterations is enough.
    const bool copying = i % 100 == 0;
    const auto t0 = std::chrono::steady_clock::now();
    if (copying) std::memcpy(copy.get(), c.tables.ring.data(), bytes);
    benchmark::ClobberMemory();
    const auto t1 = std::chrono::steady_clock::now();
    c.view.computeAutoScale();
    benchmark::DoNotOptimize(c.tables.graphs[7].autoScale);
    const auto t2 = std::chrono::steady_clock::now();
    const double scale = std::chrono::duration<double>(t2 - t1).count();
    if (copying) copySeconds += std::chrono::duration<double>(t1 - t0).count();
    scaleSeconds += scale;
    state.SetIterationTime(scale);
  }
  const double copies = double(state.iterations() / 100);
  if (copies > 0) {
    state.counters["copy_ms"] = 1000.0 * copySeconds / copies;
    state.counters["copy_ratio"] =
        (scaleSeconds / double(state.iterations())) / (copySeconds / copies);
  }
  const auto r0 = std::chrono::steady_clock::now();
  c.tables.ring.contentsChanged();
  c.view.computeAutoScale();
  state.counters["rebuild_ms"] =
      1000.0 * std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count();
}
BENCHMARK(BM_ChartAutoScale)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMillisecond);

// One new sample: status date, eight line segments, eight legend texts and the blanked rest of
// the legend line, time marks. Every jumpWidth samples the right edge asks for a full redraw,
// which is done outside the timing.
void BM_ChartNewSample(benchmark::State& state) {
  Chart& c = chart();
  int i = 0;
  const platform::Message newSample = platform::msg::NewSample{};
  for (auto _ : state) {
    c.append(i++);
    const ViewAction action = c.view.viewUpdate(newSample, c.canvas, false);
    if (action.invalidate) {
      state.PauseTiming();
      c.view.draw(c.canvas);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ChartNewSample)->Unit(benchmark::kMicrosecond);

}  // namespace
