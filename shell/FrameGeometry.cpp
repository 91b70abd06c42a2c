#include "shell/FrameGeometry.h"

#include <algorithm>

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

namespace {

// One axis: the start moves back so that the end fits, but never before the area's start; the
// length is then cut to the area.
void placeOnAxis(int32_t& start, int32_t& length, int32_t areaStart, int32_t areaLength) {
  const int64_t areaEnd = int64_t{areaStart} + std::max(areaLength, 0);
  int64_t s = start, len = std::max(length, 0);
  if (s + len > areaEnd) s = areaEnd - len;
  if (s < areaStart) s = areaStart;
  if (s + len > areaEnd) len = areaEnd - s;
  start = static_cast<int32_t>(s);
  length = static_cast<int32_t>(len);
}

}  // namespace

WindowBox placeOnArea(WindowBox box, const ScreenArea& area) {
  if (area.width <= 0 || area.height <= 0) return box;  // no screen known: nothing to keep to
  placeOnAxis(box.x, box.width, area.x, area.width);
  placeOnAxis(box.y, box.height, area.y, area.height);
  return box;
}

}  // namespace vq
