// Scrolling and the value read-out of the chart view.

#include <algorithm>

#include "displays/ChartView.h"

namespace vq {

ViewAction ChartView::verticalScroll(ScrollCode code, int32_t thumb) {
  vScroll_ = std::max(0, vBar_.position());
  vBar_.move(code, thumb);
  return {1, true};
}

ViewAction ChartView::horizontalScroll(ScrollCode code, int32_t thumb) {
  // Any code but EndScroll counts as dragging; meanwhile drawSample leaves hScroll_ alone when a
  // full ring drops its oldest entry.
  dragging_ = code != ScrollCode::EndScroll;
  hScroll_ = (code == ScrollCode::ThumbPosition || code == ScrollCode::ThumbTrack)
                 ? thumb
                 : hBar_.position();
  chartHeld_ = true;
  // A quarter of the jump width, but at least 10: 192 gives 48, 30 gives 10.
  const int32_t margin = layout_.jumpWidth / 4 > 10 ? layout_.jumpWidth / 4 : 10;
  const bool playback = playback_.active();
  if (ring_.count() < ring_.capacity()) {
    // Near the newest entries the position snaps to the end and the chart follows new samples
    // again, except in playback, which stays held. With 500 hidden and margin 48, position 460
    // becomes 499.
    if (hScroll_ + margin > hiddenCount_) {
      hScroll_ = hiddenCount_ - 1;
      hBar_.setPosition(hScroll_);
      if (!playback) chartHeld_ = false;
    }
  } else {
    const int32_t limit = ring_.capacity() - settings_.chartPaneWidth;
    if (limit <= hScroll_ + margin) {
      hScroll_ = limit - 1;
      hBar_.setPosition(hScroll_);
      if (!playback) chartHeld_ = false;
    }
  }
  hBar_.move(code, thumb);
  return {1, true};
}

ViewAction ChartView::click(platform::Point at, platform::Canvas& canvas, bool shift) {
  // Entry 0 is the scale on the left, so the search starts at 1.
  if (at.x > layout_.plotRight && axesShown()) {
    for (std::size_t i = 1; i < scales_.size(); ++i) {
      if (at.x >= scales_[i].x && at.x < scales_[i].x + scales_[i].width) {
        selectedGraph_ = scales_[i].graph;
        return {0, true};
      }
    }
  }
  if (at.x < layout_.leftMargin || at.x > layout_.plotRight) return {};
  // Columns map to slots from firstIndex_ on, wrapping at the ring's end: with capacity 1000,
  // firstIndex_ 900 and margin 32, x 182 gives 1050, hence slot 50.
  int32_t slot = at.x + firstIndex_ - layout_.leftMargin;
  if (slot >= ring_.capacity()) slot -= ring_.capacity();
  if (slot >= ring_.count()) return {};
  if (cursorsShown_) {
    const std::optional<CursorMark> mark = markAt(ring_, slot);
    if (!mark) return {};
    placeCursor(shift ? Cursor::B : Cursor::A, *mark);
    return {0, true};
  }
  if (legendFont_) canvas.selectFont(*legendFont_);
  // From here on drawSample leaves the legend line alone, so the clicked values stay until
  // doubleClick clears the flag.
  cursorActive_ = true;
  cursorIndex_ = slot;
  drawLegend(canvas, slot);
  return {};
}

}  // namespace vq
