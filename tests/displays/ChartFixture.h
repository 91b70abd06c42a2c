#pragma once
// A chart view on a recording canvas with its tables, settings, playback and headless platform,
// and helpers that fill the ring the way a measurement does.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "core/Catalogue.h"
#include "core/GraphColours.h"
#include "core/GraphicsScreen.h"
#include "core/Playback.h"
#include "core/Tables.h"
#include "core/TimeAxis.h"
#include "displays/CanvasColour.h"
#include "displays/ChartView.h"
#include "displays/ViewRouter.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemoryFileSystem.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/RecordingCanvas.h"
#include "platform/testing/ScriptedUi.h"

namespace vq::platform {
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const Rgb& c, std::ostream* os) {
  *os << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}
namespace testing {
inline void PrintTo(const LineCall& l, std::ostream* os) {
  PrintTo(l.from, os);
  *os << "-";
  PrintTo(l.to, os);
  *os << " ";
  PrintTo(l.pen, os);
}
inline void PrintTo(const TextCall& t, std::ostream* os) {
  *os << "\"" << t.text << "\" at ";
  PrintTo(t.at, os);
  *os << " ";
  PrintTo(t.colour, os);
  *os << " font " << t.font.height << "/" << t.font.weight;
}
}  // namespace testing
}  // namespace vq::platform

namespace vq::chart_test {

using platform::Point;
using platform::Rgb;
using platform::testing::CanvasOp;
using platform::testing::LineCall;
using platform::testing::RecordingCanvas;
using platform::testing::TextCall;

inline constexpr int32_t kTenOClock = 1042624800;  // 2003-01-15 10:00:00 UTC
inline constexpr Rgb kRed = toCanvas(graphColours[0]);
inline constexpr Rgb kGreen = toCanvas(graphColours[1]);
inline constexpr Rgb kBlue = toCanvas(graphColours[2]);
inline constexpr Rgb kGrey = toCanvas(gridGrey);
inline constexpr Rgb kMarkerRed = toCanvas(markerRed);
inline constexpr Rgb kBlack{0, 0, 0};

// With a 600 x 400 client area and the recording canvas' metric (font height 14: characters 7
// wide, lines 16 high).
inline constexpr int32_t kLeft = 28;
inline constexpr int32_t kPlotRight = 572;
inline constexpr int32_t kColumns = 544;
inline constexpr int32_t kPlotHeight = 368;
inline constexpr int32_t kLegendY = 384;
inline constexpr int32_t kJump = 57;

struct ChartFixture {
  explicit ChartFixture(int32_t capacity = 2000, Language lang = Language::English) {
    tables.ring.allocate(capacity);
    catalogue.applyLanguage(lang);
    settings.currentLanguage = lang;
  }

  // A graph on a fixed scale of 1, so that y = 184 - value * 184 / displayCounts.
  void addGraph(int g, int32_t colour, int32_t displayCounts = 2000) {
    GraphRecord& graph = tables.graphs[g];
    graph.slotFree = false;
    graph.colour = colour;
    graph.displayCounts = displayCounts;
    graph.chartAutoScale = false;
    graph.chartScale = 1.0f;
    std::snprintf(graph.unitText, sizeof graph.unitText, "V");
  }

  // Start and Restart: the ring begins with a marker and the time axis follows it.
  void startSeries(int32_t intervalMs) {
    interval = intervalMs;
    tables.ring.reset(intervalMs, clock.now());
    axis.setFromMarker(tables.ring, 0);
  }
  void marker(int32_t intervalMs) {
    interval = intervalMs;
    tables.ring.appendMarker(clock.now(), intervalMs);
  }
  // One sample, one interval after the previous entry; `fill` sets its values.
  void sample(const std::function<void(SampleRecord&)>& fill) {
    clock.advance(std::chrono::milliseconds(interval));
    SampleRecord& r = tables.ring.beginSample();
    r.kind = entry::Sample;
    r.time = clock.now();
    for (int g = 0; g < kGraphCount; ++g) r.graphValid[g] = false;
    for (int p = 0; p < kPortCount; ++p) r.portValid[p] = false;
    fill(r);
    tables.ring.advance();
  }
  // Every active graph reads `value`.
  void sample(float value) {
    sample([&](SampleRecord& r) {
      for (int g = 0; g < kGraphCount; ++g) {
        if (tables.graphs[g].slotFree) continue;
        r.graphValue[g] = value;
        r.graphValid[g] = true;
      }
    });
  }
  void samples(int n, const std::function<float(int)>& valueOf) {
    for (int i = 0; i < n; ++i) sample(valueOf(i));
  }

  void size(int32_t cx = 600, int32_t cy = 400) {
    view.onSize(cx, cy, canvas);
    canvas.clear();
  }
  void redraw() {
    canvas.clear();
    view.draw(canvas);
  }
  ViewAction update(const platform::Message& message) {
    canvas.clear();
    return view.viewUpdate(message, canvas, false);
  }
  // The lines drawn with a pen, without the zero-length ones (which draw nothing).
  std::vector<LineCall> segments(Rgb pen) const {
    std::vector<LineCall> out;
    for (const LineCall& l : canvas.linesWithPen(pen))
      if (!(l.from == l.to)) out.push_back(l);
    return out;
  }
  // Vertical and horizontal lines of a pen.
  std::vector<LineCall> verticals(Rgb pen) const {
    std::vector<LineCall> out;
    for (const LineCall& l : segments(pen))
      if (l.from.x == l.to.x) out.push_back(l);
    return out;
  }
  std::vector<LineCall> horizontals(Rgb pen) const {
    std::vector<LineCall> out;
    for (const LineCall& l : segments(pen))
      if (l.from.y == l.to.y) out.push_back(l);
    return out;
  }
  std::vector<TextCall> textsAt(int32_t y) const {
    std::vector<TextCall> out;
    for (const TextCall& t : canvas.texts())
      if (t.at.y == y) out.push_back(t);
    return out;
  }

  Tables tables;
  AppSettings settings;
  Catalogue catalogue;
  TimeAxis axis;
  platform::testing::ScriptedUi ui;
  platform::testing::RecordingBus bus;
  ViewRouter views{bus};
  platform::testing::ManualClock clock{kTenOClock};
  platform::MemoryFileSystem files;
  std::atomic<bool> graphicsMode{false};
  GraphicsScreen screen{};
  bool chartHeld = false;
  int32_t interval = 1000;
  Playback playback{tables,
                    catalogue,
                    ui,
                    views,
                    clock,
                    files,
                    PlaybackLinks{graphicsMode, screen, chartHeld, axis}};
  ChartView view{ChartViewLinks{tables, settings, catalogue, axis, playback, chartHeld,
                                graphicsMode, screen, ui, clock}};
  RecordingCanvas canvas;
};

// y of a value on a fixed scale of 1 with 2000 counts and no vertical scroll.
constexpr int32_t yOf(float value) {
  const double y = 184.0 - double(value) * 184.0 / 2000.0;
  const int32_t t = static_cast<int32_t>(y);
  return t < 0 ? 0 : (t > kPlotHeight ? kPlotHeight : t);
}

}  // namespace vq::chart_test
