#include "shell/BigView.h"

#include <algorithm>
#include <string_view>

#include "core/FormatValue.h"
#include "core/GraphColours.h"
#include "core/TextSizeTable.h"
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
  if (newest.kind != entry::Sample) return;
  const int k = static_cast<int>(
      std::count(std::begin(newest.graphValid), std::end(newest.graphValid), true));
  if (k == 0) return;

  if (needFit_) {
    needFit_ = false;
    const int32_t h = textSizeSearch([&](int candidate) {
      const TextSize size = textSize(candidate);
      return k < (width_ / size.textWidth) * (height_ / size.lineHeight);
    });
    fontHeight_ = std::max(h, kMinFontHeight);
  }
  // One below the font's height: the bisection may end one above the largest that fits.
  const TextSize cell = textSize(fontHeight_ - 1);
  rows_ = std::max<int32_t>(height_ / cell.lineHeight, 1);
  rowPitch_ = height_ / rows_;
  columns_ = std::max<int32_t>(width_ / cell.textWidth, 1);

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
    x += canvas.textExtent(value).cx;
    if (++inRow == columns_) {
      canvas.textOut(x, row * rowPitch_, kRowTail);
      ++row;
      inRow = 0;
      x = 0;
    }
  }
  if (inRow > 0) canvas.textOut(x, row * rowPitch_, kRowTail);
}

}  // namespace vq
