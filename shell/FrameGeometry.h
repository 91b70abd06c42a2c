#pragma once
// The main frame's normal placement at creation: the stored placement grown by the menu and edge
// sizes, then clamped to the screen. Pure; user-interface thread.

#include <cstdint>

#include "core/AppSettings.h"

namespace vq {

// The system metrics the frame's creation reads (SM_CXFULLSCREEN, SM_CYFULLSCREEN, SM_CXBORDER,
// SM_CYBORDER, SM_CYMENUSIZE, SM_CXEDGE, SM_CYEDGE).
struct FrameMetrics {
  int32_t fullScreenWidth = 1024;
  int32_t fullScreenHeight = 705;
  int32_t borderWidth = 1;
  int32_t borderHeight = 1;
  int32_t menuHeight = 19;
  int32_t edgeWidth = 2;
  int32_t edgeHeight = 2;
};

// Bottom grows by 3 menu heights and 4 edges, right by 4 edges; then each side is kept on the
// screen with at least 200 × 100 pixels.
FramePlacement framePlacementAtCreation(FramePlacement stored, const FrameMetrics& metrics);

}  // namespace vq
