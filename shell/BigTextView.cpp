/*
 * Draws labelled value lines for each active graph, from the sample ring and from the extremes
 * collected here. resize() fits the font and sets the line pitch and count that paint() and
 * viewUpdate() rely on, so it has to come first. A new sample goes into the extremes before
 * anything is drawn, and its lines are written over the old ones. paint() only reads the extremes.
 */
#include "shell/BigTextView.h"

#include <algorithm>
#include <cstdio>

#include "core/FormatValue.h"
#include "core/GraphColours.h"
#include "core/TextSizeTable.h"
#include "displays/FontFit.h"
#include "displays/NewestSlot.h"

namespace vq {

namespace {

// The tails are appended to a line's text so that their blanks overwrite what a longer text left
// at the same place.
constexpr std::string_view kBlankTail = "                               ";             // 31
constexpr std::string_view kUpdateMaxTail = "               ";                         // 15
constexpr std::string_view kPlaybackBlanks = "                                     ";  // 37
constexpr int32_t kMinFontHeight = 7;
constexpr std::string_view kLabels[] = {"Max : ", "Min : ", "Akt : "};
constexpr std::string_view kTimeTemplate = "00:00:00";  // digits share one width

int activeGraphs(const std::array<GraphRecord, kGraphCount>& graphs) {
  return static_cast<int>(std::count_if(graphs.begin(), graphs.end(),
                                        [](const GraphRecord& g) { return !g.slotFree; }));
}

// Sets one bit per active slot: slots 0 and 2 give 1 + 4 = 5. Unlike a count, this also shows that
// one graph was deleted and another added. The result has room for slots 0 to 7.
uint8_t activeSlots(const std::array<GraphRecord, kGraphCount>& graphs) {
  uint8_t bits = 0;
  for (int g = 0; g < kGraphCount; ++g)
    if (!graphs[g].slotFree) bits = static_cast<uint8_t>(bits | (1u << g));
  return bits;
}

// The valid flags count only in a record of kind Sample; extremes, current values and earlier
// values all go through this test.
bool holdsValue(const SampleRecord& s, int slot) {
  return s.kind == entry::Sample && s.graphValid[slot];
}

}  // namespace

std::string timeText(platform::Clock& clock, const SampleTime& time) {
  const LocalTime t = clock.toLocal(time.seconds);
  char text[16];
  // The remainders limit the length of each field, so the text fits the 16 bytes.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

ViewAction BigTextView::resize(platform::Canvas& canvas, int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  laidOutGraphs_ = activeSlots(src_.tables.graphs);
  // Taken as at least 1, so that a pane without graphs still gets a font, fitted as for one graph.
  const int n = std::max(activeGraphs(src_.tables.graphs), 1);
  const double widthFactor = src_.settings.showTime ? 2.5 : 1.5;
  // The table's estimate decides first; the real font must then give every graph its three
  // lines and show the widest line a graph can get whole (a unit such as "OHM" is wider than the
  // table reckons).
  const std::vector<std::string> widest = widestLines();
  const int32_t h = largestFittingHeight([&](int candidate) {
    const TextSize size = textSize(candidate);
    // Integer division, so the pane must hold at least 3 * n + 1 whole lines. With 2 graphs and
    // height 200, a line height of 28 gives 7 lines and passes; 29 gives 6 and fails.
    if (3 * n >= height / size.lineHeight) return false;
    if (!(width > size.textWidth * widthFactor)) return false;
    canvas.selectFont({candidate, 400});
    if (3 * n >= height / std::max<int32_t>(canvas.textExtent("X").cy, 1)) return false;
    return std::all_of(widest.begin(), widest.end(), [&](const std::string& line) {
      return canvas.textExtent(line).cx <= width;
    });
  });
  // The minimum wins over the fit, so in a very small pane the text may not fit whole.
  fontHeight_ = std::max(h, kMinFontHeight);

  canvas.selectFont({fontHeight_, 400});
  // Lines follow at the font's full height, so that no line's opaque background covers the
  // top of the line below it.
  linePitch_ = std::max<int32_t>(canvas.textExtent("X").cy, 1);
  // Counts whole lines only. The drawing loops run up to and including lineCount_, to reach the
  // partial line at the bottom as well.
  lineCount_ = height / linePitch_;
  const int32_t charWidth = std::max<int32_t>(canvas.textExtent("x").cx, 1);
  columnCount_ = width / charWidth;
  return {1, true};
}

// Gives three lines per active graph, so two graphs give six to measure. With no active graph the
// list is empty and the check in resize() passes.
std::vector<std::string> BigTextView::widestLines() const {
  std::vector<std::string> lines;
  for (const GraphRecord& graph : src_.tables.graphs) {
    if (graph.slotFree) continue;
    char value[kValueTextSize];
    const int len = widestValueText(value, sizeof value, graph, src_.catalogue.language());
    for (std::string_view label : kLabels) {
      std::string line(label);
      if (src_.settings.showTime) line += kTimeTemplate;
      // A negative length becomes 0, since the cast would otherwise turn it into a huge count.
      line.append(value, static_cast<std::size_t>(std::max(len, 0)));
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

void BigTextView::paint(platform::Canvas& canvas) {
  const SampleRing& ring = src_.tables.ring;
  if (ring.count() < 2) return;
  canvas.selectFont({fontHeight_, 400});
  // playbackActive may be an empty function, which would throw when called, so it is tested first;
  // without one the values are drawn.
  if (src_.playbackActive && src_.playbackActive()) {
    for (int32_t line = 0; line <= lineCount_; ++line)
      canvas.textOut(0, line * linePitch_, kPlaybackBlanks);
    return;
  }
  drawGraphs(canvas, false);
}

ViewAction BigTextView::viewUpdate(platform::Canvas& canvas, const platform::Message& update) {
  if (std::holds_alternative<platform::msg::Redraw>(update)) return resize(canvas, width_, height_);
  if (!std::holds_alternative<platform::msg::NewSample>(update)) return {1, false};
  // A graph added or deleted since the layout: drawn over the old lines, the new ones would
  // leave the ends of longer ones standing, so the pane is laid out and drawn anew.
  if (activeSlots(src_.tables.graphs) != laidOutGraphs_) {
    // Needed on this path too: the redraw that follows does not collect extremes, so a peak in
    // this sample would be lost.
    takeExtremes();
    return resize(canvas, width_, height_);
  }
  takeExtremes();
  canvas.selectFont({fontHeight_, 400});
  drawGraphs(canvas, true);
  return {1, false};
}

// Looks at the newest record only, so it has to run for each sample before the next one arrives; a
// missed sample is not caught up later.
void BigTextView::takeExtremes() {
  const SampleRing& ring = src_.tables.ring;
  if (ring.capacity() <= 0) return;
  const SampleRecord& newest = ring.slot(newestSlot(ring));
  for (int g = 0; g < kGraphCount; ++g) {
    if (src_.tables.graphs[g].slotFree || !holdsValue(newest, g)) continue;
    const float v = newest.graphValue[g];
    Extreme& lo = minRow_[g];
    // An equal value replaces the old one, so the time shown is that of the latest occurrence: 5.0
    // at 10:00:00 and again at 10:05:00 shows 10:05:00. The first valid value sets both extremes.
    if (!lo.valid || v <= lo.value) lo = {v, newest.time, true};
    Extreme& hi = maxRow_[g];
    if (!hi.valid || v >= hi.value) hi = {v, newest.time, true};
  }
}

void BigTextView::drawLine(platform::Canvas& canvas, std::string_view label, float value,
                           const SampleTime& time, int slot, std::string_view tail) {
  const GraphRecord& graph = src_.tables.graphs[slot];
  std::string text(label);
  if (src_.settings.showTime) text += timeText(src_.clock, time);
  char valueText[kValueTextSize];
  const int n = formatValue(valueText, sizeof valueText, value, graph, src_.catalogue.language());
  text.append(valueText, static_cast<std::size_t>(std::max(n, 0)));
  text += tail;
  // Without a colour for the graph, the text colour already in effect stays, which may be that of
  // the line before.
  if (const auto colour = graphColour(graph.colour))
    canvas.setTextColour({colour->red, colour->green, colour->blue});
  canvas.textOut(0, line_ * linePitch_, text);
  // Advances only when a line is drawn, so a graph with no valid value leaves no gap.
  ++line_;
}

void BigTextView::drawGraphs(platform::Canvas& canvas, bool update) {
  const SampleRing& ring = src_.tables.ring;
  const auto& graphs = src_.tables.graphs;
  const int n = activeGraphs(graphs);
  // Integer division: 10 lines for 3 graphs give 3 each. One line or less shows the current value,
  // two add the maximum, and three or more add the minimum and use the rest for current and
  // earlier values. Without graphs the division is avoided.
  linesPerGraph_ = n == 0 ? 1 : lineCount_ / n;
  line_ = 0;
  if (ring.capacity() > 0) {
    const int32_t newest = newestSlot(ring);
    const SampleRecord& latest = ring.slot(newest);
    for (int g = 0; g < kGraphCount; ++g) {
      if (graphs[g].slotFree) continue;
      const Extreme& hi = maxRow_[g];
      const Extreme& lo = minRow_[g];
      if (linesPerGraph_ <= 1) {
        if (holdsValue(latest, g))
          drawLine(canvas, "Akt : ", latest.graphValue[g], latest.time, g, kBlankTail);
      } else if (linesPerGraph_ == 2) {
        if (hi.valid)
          drawLine(canvas, "Max : ", hi.value, hi.time, g, update ? kUpdateMaxTail : kBlankTail);
        if (holdsValue(latest, g))
          drawLine(canvas, "Akt : ", latest.graphValue[g], latest.time, g, kBlankTail);
      } else {
        if (hi.valid) drawLine(canvas, "Max : ", hi.value, hi.time, g, kBlankTail);
        if (lo.valid) drawLine(canvas, "Min : ", lo.value, lo.time, g, kBlankTail);
        if (holdsValue(latest, g)) {
          int32_t drawn = 0;
          int32_t slot = newest;
          // Walks back from the newest record. Records without a value for this graph are passed
          // over and use no line; 5 lines per graph leave room for 3 values. ring.count() ends the
          // walk when there are fewer.
          for (int32_t walked = 0; walked < ring.count() && drawn < linesPerGraph_ - 2; ++walked) {
            const SampleRecord& s = ring.slot(slot);
            if (holdsValue(s, g)) {
              drawLine(canvas, "Akt : ", s.graphValue[g], s.time, g, kBlankTail);
              ++drawn;
            }
            // The slot before 0 is the last one: with a capacity of 100 the walk goes 1, 0, 99.
            slot = slot == 0 ? ring.capacity() - 1 : slot - 1;
          }
        }
      }
    }
  }
  // Blanks the lines below the last one drawn, where an earlier drawing may have reached further
  // down.
  for (; line_ <= lineCount_; ++line_) canvas.textOut(0, line_ * linePitch_, kBlankTail);
}

}  // namespace vq
