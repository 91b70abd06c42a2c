#include "shell/BigTextView.h"

#include <algorithm>
#include <cstdio>

#include "core/FormatValue.h"
#include "core/GraphColours.h"
#include "core/TextSizeTable.h"
#include "displays/NewestSlot.h"

namespace vq {

namespace {

constexpr std::string_view kBlankTail = "                               ";             // 31
constexpr std::string_view kUpdateMaxTail = "               ";                         // 15
constexpr std::string_view kPlaybackBlanks = "                                     ";  // 37
constexpr int32_t kMinFontHeight = 7;

// Arial's (and Liberation Sans') ascent and descent in font units.
constexpr int32_t kArialAscent = 1854;
constexpr int32_t kArialDescent = 434;

int activeGraphs(const std::array<GraphRecord, kGraphCount>& graphs) {
  return static_cast<int>(std::count_if(graphs.begin(), graphs.end(),
                                        [](const GraphRecord& g) { return !g.slotFree; }));
}

bool holdsValue(const SampleRecord& s, int slot) {
  return s.kind == entry::Sample && s.graphValid[slot];
}

}  // namespace

std::string timeText(platform::Clock& clock, const SampleTime& time) {
  const LocalTime t = clock.toLocal(time.seconds);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

int32_t viewFontAscent(platform::Canvas& canvas) {
  const int32_t height = canvas.textExtent("X").cy;
  const int32_t ascent =
      (height * kArialAscent + (kArialAscent + kArialDescent) / 2) / (kArialAscent + kArialDescent);
  return std::max<int32_t>(ascent, 1);
}

ViewAction BigTextView::resize(platform::Canvas& canvas, int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  const int n = std::max(activeGraphs(src_.tables.graphs), 1);
  const double widthFactor = src_.settings.showTime ? 2.5 : 1.5;
  int32_t h = textSizeSearch([&](int candidate) {
    const TextSize size = textSize(candidate);
    if (3 * n >= height / size.lineHeight) return false;
    return width > size.textWidth * widthFactor;
  });
  fontHeight_ = std::max(h, kMinFontHeight);

  canvas.selectFont({fontHeight_, 400});
  linePitch_ = viewFontAscent(canvas);
  lineCount_ = height / linePitch_;
  const int32_t charWidth = std::max<int32_t>(canvas.textExtent("x").cx, 1);
  columnCount_ = width / charWidth;
  return {1, true};
}

void BigTextView::paint(platform::Canvas& canvas) {
  const SampleRing& ring = src_.tables.ring;
  if (ring.count() < 2) return;
  canvas.selectFont({fontHeight_, 400});
  if (src_.playbackActive && src_.playbackActive()) {
    for (int32_t line = 0; line <= lineCount_; ++line)
      canvas.textOut(0, line * linePitch_, kPlaybackBlanks);
    return;
  }
  drawGraphs(canvas, false);
}

ViewAction BigTextView::viewUpdate(platform::Canvas& canvas, intptr_t subCode) {
  if (subCode == 255) return resize(canvas, width_, height_);
  if (subCode != 0) return {1, false};
  takeExtremes();
  canvas.selectFont({fontHeight_, 400});
  drawGraphs(canvas, true);
  return {1, false};
}

void BigTextView::takeExtremes() {
  const SampleRing& ring = src_.tables.ring;
  if (ring.capacity() <= 0) return;
  const SampleRecord& newest = ring.slot(newestSlot(ring));
  for (int g = 0; g < kGraphCount; ++g) {
    if (src_.tables.graphs[g].slotFree || !holdsValue(newest, g)) continue;
    const float v = newest.graphValue[g];
    Extreme& lo = minRow_[g];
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
  (void)canvas;
  if (const auto colour = graphColour(graph.colour))
    colour_ = platform::Rgb{colour->red, colour->green, colour->blue};
  pending_.push_back({std::move(text), colour_});
  ++line_;
}

void BigTextView::drawGraphs(platform::Canvas& canvas, bool update) {
  const SampleRing& ring = src_.tables.ring;
  const auto& graphs = src_.tables.graphs;
  const int n = activeGraphs(graphs);
  linesPerGraph_ = n == 0 ? 1 : lineCount_ / n;
  line_ = 0;
  pending_.clear();
  colour_.reset();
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
          for (int32_t walked = 0; walked < ring.count() && drawn < linesPerGraph_ - 2; ++walked) {
            const SampleRecord& s = ring.slot(slot);
            if (holdsValue(s, g)) {
              drawLine(canvas, "Akt : ", s.graphValue[g], s.time, g, kBlankTail);
              ++drawn;
            }
            slot = slot == 0 ? ring.capacity() - 1 : slot - 1;
          }
        }
      }
    }
  }
  for (; line_ <= lineCount_; ++line_) pending_.push_back({std::string(kBlankTail), colour_});

  canvas.save();
  for (auto line = static_cast<int32_t>(pending_.size()) - 1; line >= 0; --line) {
    const PendingLine& p = pending_[static_cast<std::size_t>(line)];
    if (p.colour) {
      canvas.setTextColour(*p.colour);
    } else {
      canvas.restore();
      canvas.save();
    }
    canvas.textOut(0, line * linePitch_, p.text);
  }
  canvas.restore();
  if (colour_) canvas.setTextColour(*colour_);
}

}  // namespace vq
