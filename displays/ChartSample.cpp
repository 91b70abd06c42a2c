// The small updates of the chart view: one new column per sample and the marker column.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/FormatValue.h"
#include "displays/CanvasColour.h"
#include "displays/ChartView.h"

namespace vq {

using platform::Canvas;

bool ChartView::offScale(float value, int graph) const {
  const GraphRecord& g = tables_.graphs[graph];
  return std::fabs(double(value)) * g.chartScale > g.displayCounts + 1.0;
}

ViewAction ChartView::drawSample(Canvas& canvas) {
  if (axisFont_) canvas.selectFont(*axisFont_);
  const int32_t count = ring_.count();
  if (count <= 2) {
    if (count == 2) {
      drawFirstPixels(canvas);
      nextIndex_ = newestSlot();  // the next column draws on from this one
    }
    return {};
  }
  if (chartHeld_) {
    // The entries shown stay in place: only a full ring loses its oldest entry to the new one,
    // so only then does the distance from the oldest entry shrink.
    if (!dragging_ && hScroll_ > 0 && count >= ring_.capacity()) {
      --hScroll_;
      hBar_.setPosition(hScroll_);
    }
    return {};
  }
  nextIndex_ = wrap(nextIndex_ + 1);
  if (nextIndex_ == ring_.position()) {
    nextIndex_ = previousSlot(nextIndex_);
    return {0, false};
  }
  // More entries came than notifications (while the frame was minimised, or two evaluations ran
  // before this one's notification): drawing one column per notification would stay behind for
  // good. The redraw draws up to the newest.
  if (nextIndex_ != newestSlot()) return {0, true};
  const int32_t x = nextX_++;
  if (x >= layout_.plotRight) {
    hScroll_ = hBar_.setPosition(hBar_.position() + layout_.jumpWidth);
    return {0, true};
  }

  const SampleRecord& record = ring_.slot(nextIndex_);
  int32_t before = previousSlot(nextIndex_);
  if (ring_.slot(before).kind == entry::Marker) before = previousSlot(before);
  // A slot outside the ring's entries (before the first one) holds no predecessor.
  const SampleRecord* previous = isEntry(before) ? &ring_.slot(before) : nullptr;

  if (axesShown()) axisTimeMark(canvas, x, nextIndex_);
  const Language lang = catalogue_.language();
  int32_t legendX = 0;
  bool drawn = false;
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = tables_.graphs[g];
    if (graph.slotFree || !record.graphValid[g]) continue;
    selectGraphPen(canvas, g);
    const float value = record.graphValue[g];
    if (offScale(value, g)) return {1, true};
    const int32_t y = valueToY(value, g);
    if (previous == nullptr || !previous->graphValid[g]) continue;
    if (offScale(previous->graphValue[g], g)) return {1, true};
    canvas.moveTo(x - 1, valueToY(previous->graphValue[g], g));
    canvas.lineTo(x, y);
    drawn = true;
    if (!cursorActive_) {
      setGraphTextColour(canvas, g);
      char text[kValueTextSize];
      const int n = formatValue(text, sizeof text, value, graph, lang);
      const std::string_view shown(text, std::min<std::size_t>(n, sizeof text - 1));
      canvas.textOut(legendX, layout_.legendY, shown);
      canvas.setTextColour(kCanvasBlack);
      legendX += canvas.textExtent(shown).cx;
    }
  }
  // One mark per column, over the graphs' lines as before (it keeps pen and position).
  if (drawn && !axesShown()) drawTimeMark(canvas, x, nextIndex_);
  if (!cursorActive_) blankLegend(canvas, legendX);
  return {};
}

ViewAction ChartView::markerColumn(Canvas& canvas) {
  if (chartHeld_) return {};
  canvas.selectPen(toCanvas(markerRed));
  canvas.moveTo(nextX_, 1);
  canvas.lineTo(nextX_, layout_.plotHeight);
  ++nextIndex_;
  ++nextX_;
  const bool redraw = nextX_ >= layout_.plotRight;
  if (nextIndex_ >= ring_.capacity()) nextIndex_ = 0;
  return {1, redraw};
}

}  // namespace vq
