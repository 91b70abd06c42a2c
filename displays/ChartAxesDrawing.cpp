// The chart's axes in units: each graph's own scale beside the plot, the grid at the left
// scale's round values, and the clock times (with the date where the day changes) below it.

#include <algorithm>
#include <string_view>

#include "displays/CanvasColour.h"
#include "displays/ChartView.h"

namespace vq {

using platform::Canvas;

namespace {

constexpr platform::Rgb kGrid = toCanvas(gridGrey);

// Labels at least this many text lines apart.
constexpr int32_t kLabelLines = 2;

std::string_view labelOf(char (&text)[kAxisLabelSize], double value, const ValueAxis& axis,
                         const GraphRecord& graph, Language lang) {
  char unit[sizeof graph.unitText];
  std::copy(std::begin(graph.unitText), std::end(graph.unitText), unit);
  unit[sizeof unit - 1] = '\0';
  return {text,
          static_cast<std::size_t>(formatAxisLabel(text, sizeof text, value, axis, unit, lang))};
}

}  // namespace

int ChartView::selectedGraph() const {
  if (selectedGraph_ >= 0 && selectedGraph_ < kGraphCount &&
      !tables_.graphs[selectedGraph_].slotFree) {
    return selectedGraph_;
  }
  for (int g = 0; g < kGraphCount; ++g) {
    if (!tables_.graphs[g].slotFree) return g;
  }
  return -1;
}

void ChartView::layOutAxes(Canvas& canvas) {
  scales_.clear();
  ChartLayout& l = layout_;
  // One more text line below the plot: the clock times, then the dates.
  l.plotHeight = l.clientHeight - 3 * l.textHeight;
  l.legendY = l.plotHeight + 2 * l.textHeight;
  const int32_t top = l.textHeight / 2;
  const int32_t bottom = l.plotHeight - l.textHeight / 2 - 1;
  const Language lang = catalogue_.language();

  const int selected = selectedGraph();
  std::vector<int> order;
  if (selected >= 0) order.push_back(selected);
  for (int g = 0; g < kGraphCount; ++g) {
    if (g != selected && !tables_.graphs[g].slotFree) order.push_back(g);
  }
  for (const int g : order) {
    const GraphRecord& graph = tables_.graphs[g];
    GraphScale scale;
    scale.graph = g;
    const ValueMap map{static_cast<double>(static_cast<float>(l.scaledHeight / 2)),
                       static_cast<double>(graph.displayCounts),
                       static_cast<double>(graph.chartScale), vScroll_};
    scale.axis = valueAxis(map, top, bottom, kLabelLines * l.textHeight);
    int32_t widest = 0;
    for (const AxisTick& tick : scale.axis.ticks) {
      char text[kAxisLabelSize];
      widest = std::max(widest,
                        canvas.textExtent(labelOf(text, tick.value, scale.axis, graph, lang)).cx);
    }
    scale.width = widest + l.charWidth;
    scales_.push_back(std::move(scale));
  }

  const int32_t left =
      scales_.empty() ? 4 * l.charWidth : std::max(4 * l.charWidth, scales_.front().width);
  // The scales on the right that leave the plot at least half the client width.
  int32_t right = 0;
  std::size_t shown = std::min<std::size_t>(scales_.size(), 1);
  for (std::size_t i = 1; i < scales_.size(); ++i) {
    if (left + right + scales_[i].width > l.clientWidth / 2) break;
    right += scales_[i].width;
    shown = i + 1;
  }
  scales_.resize(shown);
  l.leftMargin = left;
  l.plotRight = l.clientWidth - std::max(right, l.charWidth);
  l.columns = l.plotRight - l.leftMargin;
  l.jumpWidth = static_cast<int32_t>(int64_t{l.plotRight} * settings_.traceBackPercent / 100);
  if (!scales_.empty()) scales_.front().x = 0;
  int32_t x = l.plotRight;
  for (std::size_t i = 1; i < scales_.size(); ++i) {
    scales_[i].x = x;
    x += scales_[i].width;
  }
}

void ChartView::drawAxes(Canvas& canvas) {
  const ChartLayout& l = layout_;
  const Language lang = catalogue_.language();
  for (std::size_t i = 0; i < scales_.size(); ++i) {
    const GraphScale& scale = scales_[i];
    const GraphRecord& graph = tables_.graphs[scale.graph];
    canvas.save();
    setGraphTextColour(canvas, scale.graph);
    for (const AxisTick& tick : scale.axis.ticks) {
      char text[kAxisLabelSize];
      const std::string_view label = labelOf(text, tick.value, scale.axis, graph, lang);
      const int32_t width = canvas.textExtent(label).cx;
      const int32_t y = tick.y - l.textHeight / 2;
      if (i == 0) {
        // The grid follows the left scale's round values.
        canvas.selectPen(kGrid);
        canvas.moveTo(l.leftMargin, tick.y);
        canvas.lineTo(l.plotRight - 1, tick.y);
        canvas.textOut(l.leftMargin - l.charWidth / 2 - width, y, label);
      } else {
        canvas.textOut(scale.x + l.charWidth / 2, y, label);
      }
    }
    if (i > 0) {
      // A line in the graph's colour tells its scale from its neighbours' (a mark at each value
      // would read as a minus sign).
      selectGraphPen(canvas, scale.graph);
      canvas.moveTo(scale.x + 1, 1);
      canvas.lineTo(scale.x + 1, l.plotHeight);
    }
    canvas.restore();
  }
}

void ChartView::chooseTimeStep(Canvas& canvas, int32_t start) {
  const auto secondsOf = [&](int32_t slot) {
    const SampleTime& t = ring_.slot(wrap(slot)).time;
    return t.seconds + t.millis / 1000.0;
  };
  double perColumn = 1.0;
  if (shownCount_ >= 16) {
    perColumn = (secondsOf(start + shownCount_) - secondsOf(start)) / shownCount_;
  } else if (const int32_t marker = ring_.markerAtOrBefore(start); marker >= 0) {
    perColumn = ring_.slot(marker).markerInterval() / 1000.0;
  }
  // Room for a label and a half between two lines; seconds are shown below a minute.
  char text[kAxisLabelSize];
  const auto spacing = [&](int32_t step) {
    const int n = formatTimeLabel(text, sizeof text, LocalTime{}, step);
    return canvas.textExtent(std::string_view(text, n)).cx * 3 / 2;
  };
  timeStep_ = timeStep(std::max(perColumn, 1e-3), spacing(1));
  if (timeStep_ >= 60) timeStep_ = timeStep(std::max(perColumn, 1e-3), spacing(60));
}

void ChartView::drawTimeGrid(Canvas& canvas, int32_t start) {
  lastLabel_.reset();
  int32_t slot = start;
  for (int32_t x = layout_.leftMargin; x <= layout_.leftMargin + shownCount_; ++x) {
    axisTimeMark(canvas, x, slot);
    slot = wrap(slot + 1);
  }
}

void ChartView::axisTimeMark(Canvas& canvas, int32_t x, int32_t slot) {
  const SampleRecord& record = ring_.slot(slot);
  if (record.kind != entry::Sample || !isEntry(slot)) return;
  int32_t before = previousSlot(slot);
  if (ring_.slot(before).kind == entry::Marker) before = previousSlot(before);
  if (!isEntry(before) || ring_.slot(before).kind != entry::Sample) return;
  const LocalTime at = clock_.toLocal(record.time.seconds);
  if (!timeTickBetween(clock_.toLocal(ring_.slot(before).time.seconds), at, timeStep_)) return;

  const ChartLayout& l = layout_;
  canvas.save();
  canvas.selectPen(kGrid);
  canvas.moveTo(x, 1);
  canvas.lineTo(x, l.plotHeight);
  char text[kAxisLabelSize];
  const auto label = [&](int n, int32_t y) {
    const std::string_view shown(text, n);
    const int32_t width = canvas.textExtent(shown).cx;
    canvas.textOut(std::clamp(x - width / 2, 0, std::max(0, l.clientWidth - width)), y, shown);
  };
  label(formatTimeLabel(text, sizeof text, at, timeStep_), l.plotHeight);
  // The date goes with the first label and with the first one of every new day.
  if (!lastLabel_ || !sameDay(*lastLabel_, at)) {
    label(formatDateLabel(text, sizeof text, at, catalogue_.language()),
          l.plotHeight + l.textHeight);
  }
  lastLabel_ = at;
  canvas.restore();
}

}  // namespace vq
