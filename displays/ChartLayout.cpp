/*
 * Derives the chart's font height and pixel geometry from client size, font metrics and zoom
 * settings. The functions share no state, but the font height comes first, since the metrics are
 * measured with that font selected.
 */
#include "displays/ChartLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/NumberFormat.h"

namespace vq {
namespace {

int32_t saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t chartFontHeight(int32_t cx, int32_t cy) {
  // Squaring in double keeps large sizes from overflowing int32_t. A client of 800 by 600 has the
  // diagonal 1000 and gets height 20.
  const double diagonal = std::sqrt(double(cx) * cx + double(cy) * cy);
  return std::clamp<int32_t>(platform::ftol(diagonal / 50.0), 8, 24);
}

platform::Size axisFontMetrics(platform::Canvas& canvas) { return canvas.textExtent("x"); }

ChartLayout layOutChart(int32_t cx, int32_t cy, platform::Size metrics, float zoomFactor,
                        int32_t traceBackPercent) {
  ChartLayout l;
  l.clientWidth = cx;
  l.clientHeight = cy;
  l.charWidth = metrics.cx;
  l.textHeight = metrics.cy;
  l.leftMargin = 4 * l.charWidth;
  // The left margin is repeated on the right: 800 wide with 8-pixel characters gives margin 32,
  // right edge 768 and 736 columns.
  l.plotRight = cx - l.leftMargin;
  l.columns = l.plotRight - l.leftMargin;
  l.plotHeight = cy - 2 * l.textHeight;
  l.legendY = l.plotHeight + l.textHeight;
  l.zoomedHeight = platform::ftol(static_cast<float>(cy) * zoomFactor);
  // A zoom factor or percentage from a hand-edited profile must not overflow.
  l.scaledHeight = saturate(int64_t{l.zoomedHeight} - 2 * int64_t{l.textHeight});
  l.jumpWidth = saturate(int64_t{l.plotRight} * traceBackPercent / 100);
  return l;
}

}  // namespace vq
