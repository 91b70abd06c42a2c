#include "shell/FrameGeometry.h"

namespace vq {

FramePlacement framePlacementAtCreation(FramePlacement p, const FrameMetrics& m) {
  // 64-bit sums: stored values are whatever the profile held.
  int64_t left = p.left, right = p.right, top = p.top, bottom = p.bottom;
  bottom += 3 * int64_t{m.menuHeight} + 4 * int64_t{m.edgeHeight};
  right += 4 * int64_t{m.edgeWidth};
  const int64_t w = m.fullScreenWidth, h = m.fullScreenHeight;
  if (left < 0 || left > w - 200) left = 0;
  if (right < left + 200 || right > w) right = left + 200;
  if (top < 0 || top > h - 100) top = 0;
  if (bottom < top + 100 || bottom > h) bottom = top + 100;
  return {static_cast<int32_t>(left), static_cast<int32_t>(right), static_cast<int32_t>(top),
          static_cast<int32_t>(bottom)};
}

}  // namespace vq
