// The full redraw of the chart view and the GDM 705 screen image.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/FormatValue.h"
#include "displays/CanvasColour.h"
#include "displays/ChartView.h"
#include "displays/DateTimeText.h"
#include "platform/NumberFormat.h"

namespace vq {

using platform::Canvas;

namespace {

constexpr platform::Rgb kGrid = toCanvas(gridGrey);
constexpr platform::Rgb kMarker = toCanvas(markerRed);
constexpr std::string_view kBlank = "  ";

int32_t minuteOf(int32_t seconds) { return (seconds % 3600) / 60; }

}  // namespace

void ChartView::draw(Canvas& canvas) {
  if (graphicsMode_.load()) {
    drawScreenImage(canvas, false);
  } else {
    drawChart(canvas, false);
  }
}

void ChartView::drawChart(Canvas& canvas, bool printing) {
  if (axisFont_) canvas.selectFont(*axisFont_);
  if (printing) {
    platform::Mapping mapping = canvas.mapping();
    mapping.mode = platform::MapMode::Anisotropic;
    canvas.setMapping(mapping);
  }
  const bool axes = axesShown();
  // The scales beside the plot show the graphs' scales of this redraw.
  if (axes) autoScale();
  relayout(clientWidth_, clientHeight_, canvas, false);
  canvas.selectPen(kGrid);
  if (axes) {
    drawAxes(canvas);
  } else {
    drawValueGrid(canvas);
    autoScale();
  }
  const int32_t start = visibleRange();
  applyMarkersBefore(start);
  if (axes) {
    chooseTimeStep(canvas, start);
    drawTimeGrid(canvas, start);
  }
  drawGraphs(canvas, start);

  firstIndex_ = start;
  nextIndex_ = wrap(start + shownCount_);
  nextX_ = layout_.leftMargin + 1 + shownCount_;
  if (cursorsShown_) drawCursors(canvas);

  // A print of an empty ring has no newest entry to show.
  if (cursorActive_ || (printing && ring_.count() > 0)) {
    if (legendFont_) canvas.selectFont(*legendFont_);
    drawLegend(canvas, printing ? newestSlot() : cursorIndex_);
  }
}

void ChartView::drawValueGrid(Canvas& canvas) {
  const ChartLayout& l = layout_;
  const int v = tables_.uses4000Counts ? 8 : 4;
  int32_t step = platform::ftol(10.0 / settings_.zoomFactor);
  if (step > 7) {
    step = 10;
  } else if (step >= 3) {
    step = 5;
  }
  if (step < 1) step = 1;

  const Language lang = catalogue_.language();
  const int32_t bottom = l.plotHeight - l.textHeight / 2 - 1;
  int32_t y = 0;
  int32_t b = 0;
  while (y < bottom) {
    if (y > 0) {
      canvas.moveTo(l.leftMargin, y);
      canvas.lineTo(l.plotRight - 1, y);
      char label[32];
      const double value = b < 1 ? v / 2.0 : v / 2.0 - b / 10.0;
      const int n = platform::formatText(label, sizeof label, lang, "%3.1f", value);
      const std::string_view text(label, std::min<std::size_t>(n, sizeof label - 1));
      canvas.textOut(0, y - l.textHeight / 2, text);
      canvas.textOut(l.plotRight, y - l.textHeight / 2, text);
    }
    b += step;
    // Without a positive value range y would never grow (a zoom factor far below 1 from a
    // hand-edited profile): no further lines.
    if (l.scaledHeight <= 0) break;
    y = b >= 1 ? platform::ftol(double(l.scaledHeight) * b / (v * 10.0)) - vScroll_ : -vScroll_;
  }
}

int32_t ChartView::valueToY(float value, int graph) const {
  const GraphRecord& g = tables_.graphs[graph];
  const float half = static_cast<float>(layout_.scaledHeight / 2);
  const double y = double(half) - double(value) * double(half) / g.displayCounts * g.chartScale;
  int64_t yi = int64_t{platform::ftol(y)} - vScroll_;
  yi = std::max<int64_t>(yi, 0);
  yi = std::min<int64_t>(yi, layout_.plotHeight);
  return static_cast<int32_t>(yi);
}

int32_t ChartView::visibleRange() {
  if (hiddenCount_ - hScroll_ < 0) {
    hScroll_ = hiddenCount_;
    hBar_.setPosition(hScroll_);
  }
  shownCount_ = 0;
  int32_t start = 0;
  const int32_t count = ring_.count();
  if (count <= 0) return start;

  const int32_t columns = layout_.columns;
  const int32_t position = ring_.position();
  if (count <= columns) {
    // The oldest entry is slot 0 unless a ring smaller than the plot is full.
    start = ring_.oldest();
    hiddenCount_ = 0;
    shownCount_ = count - 1;
    return start;
  }
  if (chartHeld_) {
    shownCount_ = std::clamp(columns, 0, count - 1);
    hiddenCount_ = count - shownCount_;
    // Keep the range on the ring's entries: hScroll = hiddenCount would draw the slot after the
    // newest (the oldest entry, or a stale slot) in the last column.
    const int32_t kept = std::clamp(hScroll_, 0, hiddenCount_ - 1);
    if (kept != hScroll_) {
      hScroll_ = kept;
      hBar_.setPosition(hScroll_);
    }
    start = position - shownCount_ - (hiddenCount_ - hScroll_);
  } else {
    // A view that is not held follows: the newest entry is in its last column however far the
    // scroll position lagged (it moves on only by the jump at the right edge, so a redraw
    // between two jumps, as after a modal dialog, found it short of the end by the samples since
    // the last jump, and stayed behind by that many for good).
    shownCount_ = std::clamp(columns - layout_.jumpWidth, 0, count - 1);
    hiddenCount_ = count - shownCount_;
    hScroll_ = hBar_.setPosition(hiddenCount_ - 1);
    start = position - shownCount_ - 1;
  }
  if (start < 0) start += ring_.capacity();
  return start;
}

void ChartView::applyMarkersBefore(int32_t start) {
  // Only the last marker up to the first column decides the spacing there; the marker in the
  // first column counts too, since the polylines start at the first valid sample behind it.
  const int32_t marker = ring_.markerAtOrBefore(start);
  if (marker >= 0) timeAxis_.setFromMarker(ring_, marker);
}

void ChartView::selectGraphPen(Canvas& canvas, int graph) const {
  if (const auto colour = graphColour(tables_.graphs[graph].colour)) {
    canvas.selectPen(toCanvas(*colour));
  }
}

void ChartView::setGraphTextColour(Canvas& canvas, int graph) const {
  if (const auto colour = graphColour(tables_.graphs[graph].colour)) {
    canvas.setTextColour(toCanvas(*colour));
  }
}

void ChartView::drawFirstPixels(Canvas& canvas) {
  const SampleRecord& first = ring_.slot(1);
  for (int g = 0; g < kGraphCount; ++g) {
    if (tables_.graphs[g].slotFree || !first.graphValid[g]) continue;
    if (const auto colour = graphColour(tables_.graphs[g].colour)) {
      canvas.setPixel(layout_.leftMargin, valueToY(first.graphValue[g], g), toCanvas(*colour));
    }
  }
}

void ChartView::drawGraphs(Canvas& canvas, int32_t start) {
  const int32_t count = ring_.count();
  if (count < 2) return;
  if (count == 2) {
    drawFirstPixels(canvas);
    return;
  }
  const int32_t capacity = ring_.capacity();
  const int32_t left = layout_.leftMargin;
  const int32_t end = left + shownCount_;
  // Every graph's pass starts with the spacing in force before the range.
  const TimeAxis axisBefore = timeAxis_;
  const bool axes = axesShown();  // the time grid is drawn of its own then
  bool firstGraph = true;
  for (int g = 0; g < kGraphCount; ++g) {
    if (tables_.graphs[g].slotFree) continue;
    timeAxis_ = axisBefore;
    selectGraphPen(canvas, g);
    int32_t slot = start;
    int32_t x = left;
    while (x < end) {
      if (slot >= capacity) slot = 0;
      const SampleRecord& record = ring_.slot(slot);
      if (record.graphValid[g]) break;
      // The columns before the first value draw nothing, but their markers set the spacing.
      if (record.kind == entry::Marker) timeAxis_.setFromMarker(ring_, slot);
      ++slot;
      ++x;
    }
    if (slot >= capacity) slot = 0;
    platform::Point at{x, valueToY(ring_.slot(slot).graphValue[g], g)};
    canvas.moveTo(at.x, at.y);
    for (; x <= end; ++x) {
      const SampleRecord& record = ring_.slot(slot);
      if (record.kind == entry::Marker) {
        if (firstGraph) {
          canvas.save();
          canvas.selectPen(kMarker);
          canvas.moveTo(x, 1);
          canvas.lineTo(x, layout_.plotHeight);
          canvas.restore();
          canvas.moveTo(at.x, at.y);  // the polyline goes on across the marker
        }
        timeAxis_.setFromMarker(ring_, slot);
      } else if (record.kind != entry::Empty && record.graphValid[g]) {
        at = {x, valueToY(record.graphValue[g], g)};
        canvas.lineTo(at.x, at.y);
        if (!axes && drawTimeMark(canvas, x, slot)) canvas.moveTo(at.x, at.y);
      }
      if (++slot >= capacity) slot = 0;
    }
    firstGraph = false;
  }
}

bool ChartView::drawTimeMark(Canvas& canvas, int32_t x, int32_t slot) {
  const int32_t minute = minuteOf(ring_.slot(slot).time.seconds);
  const int32_t before = minuteOf(ring_.slot(previousSlot(slot)).time.seconds);
  if (!(before < minute || (before == 59 && minute == 0))) return false;
  const bool line = timeAxis_.minorGridMinutes > 0 && minute % timeAxis_.minorGridMinutes == 0;
  const bool label = timeAxis_.majorGridMinutes > 0 && minute % timeAxis_.majorGridMinutes == 0;
  if (!line && !label) return false;
  canvas.save();
  if (line) {
    canvas.selectPen(kGrid);
    canvas.moveTo(x, 1);
    canvas.lineTo(x, layout_.plotHeight);
  }
  if (label) {
    char text[16];
    const int n =
        formatClockLabel(text, sizeof text, clock_.toLocal(ring_.slot(slot).time.seconds));
    const std::string_view clock(text, n);
    const int32_t width = canvas.textExtent(clock).cx;
    canvas.textOut(std::max(0, x - width / 2), layout_.plotHeight, clock);
  }
  canvas.restore();
  return true;
}

void ChartView::drawLegend(Canvas& canvas, int32_t slot) {
  const SampleRecord& record = ring_.slot(slot);
  const Language lang = catalogue_.language();
  int32_t x = 0;
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = tables_.graphs[g];
    if (graph.slotFree) continue;
    setGraphTextColour(canvas, g);
    char text[kValueTextSize];
    const int n = formatValue(text, sizeof text, record.graphValue[g], graph, lang);
    const std::string_view value(text, std::min<std::size_t>(n, sizeof text - 1));
    canvas.textOut(x, layout_.legendY, value);
    x += canvas.textExtent(value).cx;
    canvas.setTextColour(kCanvasBlack);
  }
  blankLegend(canvas, x);
}

void ChartView::blankLegend(Canvas& canvas, int32_t x) {
  const int32_t width = canvas.textExtent(kBlank).cx;
  if (width <= 0) return;  // a font without width would never reach the end of the line
  for (; x < settings_.chartPaneWidth; x += width) canvas.textOut(x, layout_.legendY, kBlank);
}

void ChartView::drawScreenImage(Canvas& canvas, bool printing) {
  platform::Mapping mapping;
  mapping.mode = platform::MapMode::Anisotropic;
  mapping.windowExtent = {128, 64};
  mapping.viewportOrigin = {0, 0};
  if (printing) {
    mapping.viewportExtent = canvas.mapping().viewportExtent;
  } else {
    mapping.viewportExtent = {clientWidth_, clientHeight_};
    hBar_.setRange(128, clientWidth_);
    vBar_.setRange(64, clientHeight_);
  }
  canvas.setMapping(mapping);
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 128; ++c) {
      const uint8_t bits = graphicsScreen_[128 * r + c];
      for (int k = 0; k < 8; ++k) {
        if ((bits >> k) & 1) canvas.fillSolidRect({c, 8 * r + k, c + 1, 8 * r + k + 1}, kGrid);
      }
    }
  }
}

}  // namespace vq
