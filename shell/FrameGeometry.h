#pragma once
// Where the main frame and the display windows go on the screen. Pure; user-interface thread.

#include <cstdint>

#include "core/AppSettings.h"

namespace vq {

// The measures of the screen and of window decoration that the frame's creation reads: the
// client area of a full-screen window, the border, the menu bar's height and the sunken edge.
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

// The part of the screen a window may take (without panels and docks), in the same pixels as
// a WindowBox.
struct ScreenArea {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// A window's outer box put wholly on the area: moved as little as needed, then shrunk where it
// is still larger than the area. A box that fits comes back unchanged.
WindowBox placeOnArea(WindowBox box, const ScreenArea& area);

}  // namespace vq
