/*
 * Shows the valid values of the newest sample as a grid, filled row by row from the top left.
 * resize() only stores the size and marks the font fit as due, because fitting needs a canvas to
 * measure on; the next draw() with values to show does it. Rows, columns and pitch are worked out
 * anew in each draw().
 */
#include "shell/BigView.h"

#include <algorithm>
#include <string_view>

#include "core/FormatValue.h"
#include "core/GraphColours.h"
#include "core/TextSizeTable.h"
#include "displays/FontFit.h"
#include "displays/NewestSlot.h"

namespace vq {

namespace {

constexpr std::string_view kRowTail = "                    ";  // 20
constexpr int32_t kMinFontHeight = 3;

}  // namespace

ViewAction BigView::resize(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  needFit_ = true;
  return {1, true};
}

void BigView::paint(platform::Canvas& canvas) {
  if (newestSlot_ > 0 && src_.tables.ring.count() >= 2) draw(canvas);
}

ViewAction BigView::viewUpdate(platform::Canvas& canvas) {
  draw(canvas);
  return {1, false};
}

void BigView::draw(platform::Canvas& canvas) {
  const SampleRing& ring = src_.tables.ring;
  if (ring.capacity() <= 0) return;
  newestSlot_ = vq::newestSlot(ring);  // the member newestSlot() hides the free one
  const SampleRecord& newest = ring.slot(newestSlot_);
  // Leaves before touching the canvas, so the values shown last stay; the same holds below when no
  // graph is valid.
  if (newest.kind != entry::Sample) return;
  const int k = static_cast<int>(
      std::count(std::begin(newest.graphValid), std::end(newest.graphValid), true));
  if (k == 0) return;

  // The widest value text any of the shown graphs can get: every cell holds it whole.
  const auto cellWidth = [&](int h) {
    canvas.selectFont({h, 400});
    int32_t widest = 1;
    for (int g = 0; g < kGraphCount; ++g) {
      if (!newest.graphValid[g]) continue;
      char text[kValueTextSize];
      const int n =
          widestValueText(text, sizeof text, src_.tables.graphs[g], src_.catalogue.language());
      widest = std::max(
          widest,
          canvas.textExtent(std::string_view(text, static_cast<std::size_t>(std::max(n, 0)))).cx);
    }
    return widest;
  };
  const auto lineHeight = [&](int h) {
    canvas.selectFont({h, 400});
    return std::max<int32_t>(canvas.textExtent("X").cy, 1);
  };
  if (needFit_) {
    // Cleared here so that the font stays the same from sample to sample until the next resize().
    needFit_ = false;
    // The table's estimate decides first; the real font's grid must then hold the values too.
    const int32_t h = largestFittingHeight([&](int candidate) {
      const TextSize size = textSize(candidate);
      // The grid needs more cells than values: for 4 values, 3 columns by 2 rows pass with 6
      // cells, while 2 by 2 fail with 4.
      if (!(k < (width_ / size.textWidth) * (height_ / size.lineHeight))) return false;
      return k < (width_ / cellWidth(candidate)) * (height_ / lineHeight(candidate));
    });
    fontHeight_ = std::max(h, kMinFontHeight);
  }
  // At least one row, even when the window is lower than a line, since the next step divides by
  // it. Height 100 with line height 30 gives 3 rows at a pitch of 33, which spreads the spare
  // height.
  rows_ = std::max<int32_t>(height_ / lineHeight(fontHeight_), 1);
  rowPitch_ = height_ / rows_;
  columns_ = std::max<int32_t>(width_ / cellWidth(fontHeight_), 1);

  canvas.selectFont({fontHeight_, 400});
  int32_t row = 0;
  int32_t inRow = 0;
  int32_t x = 0;
  char text[kValueTextSize];
  for (int g = 0; g < kGraphCount; ++g) {
    if (!newest.graphValid[g]) continue;
    const GraphRecord& graph = src_.tables.graphs[g];
    const int n =
        formatValue(text, sizeof text, newest.graphValue[g], graph, src_.catalogue.language());
    const std::string_view value(text, static_cast<std::size_t>(std::max(n, 0)));
    if (const auto colour = graphColour(graph.colour))
      canvas.setTextColour({colour->red, colour->green, colour->blue});
    canvas.textOut(x, row * rowPitch_, value);
    // Moves on by the width of this text, not by the cell width, so the values of a row follow
    // each other closely.
    x += canvas.textExtent(value).cx;
    if (++inRow == columns_) {
      // The blanks cover what a longer row left there before.
      canvas.textOut(x, row * rowPitch_, kRowTail);
      ++row;
      inRow = 0;
      x = 0;
    }
  }
  // A last row that is only partly filled has not had its tail yet; a full one got it in the loop.
  if (inRow > 0) canvas.textOut(x, row * rowPitch_, kRowTail);
}

}  // namespace vq
