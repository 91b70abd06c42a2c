// The chart's cursors: placing and moving them, and their lines with date and time.

#include <algorithm>
#include <string>

#include "displays/ChartView.h"
#include "displays/NewestSlot.h"

namespace vq {

using platform::Canvas;

void ChartView::placeCursor(Cursor which, const CursorMark& mark) {
  cursors_[which] = mark;
  if (which == Cursor::A) {
    cursorActive_ = true;
    cursorIndex_ = mark.slot;
  }
}

ViewAction ChartView::moveCursor(Cursor which, int direction) {
  if (!cursorsShown_) return {};
  cursors_.dropStale(ring_);
  std::optional<CursorMark> to;
  if (const std::optional<CursorMark>& mark = cursors_[which]) {
    if (const std::optional<int32_t> slot = neighbourSample(ring_, mark->slot, direction))
      to = markAt(ring_, *slot);
  } else if (ring_.count() > 0) {
    // The newest sample drawn: the newest entry, or the one before a marker there.
    const int32_t newest = chartHeld_ ? wrap(firstIndex_ + shownCount_) : vq::newestSlot(ring_);
    to = markAt(ring_, newest);
    if (!to) {
      if (const std::optional<int32_t> slot = neighbourSample(ring_, newest, -1))
        to = markAt(ring_, *slot);
    }
  }
  if (!to) return {};
  placeCursor(which, *to);
  return {0, true};
}

void ChartView::drawCursors(Canvas& canvas) {
  cursors_.dropStale(ring_);
  const ChartLayout& l = layout_;
  const Language lang = catalogue_.language();
  const int32_t capacity = ring_.capacity();
  for (const Cursor which : {Cursor::A, Cursor::B}) {
    const std::optional<CursorMark>& mark = cursors_[which];
    if (!mark) continue;
    const int32_t column = (mark->slot - firstIndex_ + capacity) % capacity;
    if (column > shownCount_) continue;  // scrolled out of view
    const int32_t x = l.leftMargin + column;
    const platform::Rgb colour = which == Cursor::A ? kCursorA : kCursorB;
    canvas.save();
    canvas.selectPen(colour);
    canvas.moveTo(x, 1);
    canvas.lineTo(x, l.plotHeight);
    canvas.setTextColour(colour);
    const std::string text =
        std::string(which == Cursor::A ? "A " : "B ") + cursorTimeText(mark->time, clock_, lang);
    const int32_t width = canvas.textExtent(text).cx;
    // Beside the line, on the side where it fits; B a line lower than A.
    const int32_t left = x + 3 + width <= l.plotRight ? x + 3 : std::max(0, x - 3 - width);
    canvas.textOut(left, which == Cursor::A ? 1 : 1 + l.textHeight, text);
    canvas.restore();
  }
}

}  // namespace vq
