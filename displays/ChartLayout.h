#pragma once
// Geometry of the chart view for one client size and axis font: margins, plot area, the zoomed
// value range, the legend line and the jump at the right edge. Pure; UI thread by use.

#include <cstdint>

#include "platform/Canvas.h"

namespace vq {

struct ChartLayout {
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  int32_t charWidth = 0;     // average character width of the axis font
  int32_t textHeight = 0;    // line height of the axis font
  int32_t leftMargin = 0;    // x of the plot's left edge
  int32_t plotRight = 0;     // x of the plot's right edge
  int32_t columns = 0;       // plot columns, one ring entry each
  int32_t plotHeight = 0;    // height of the plot area
  int32_t legendY = 0;       // y of the legend line
  int32_t zoomedHeight = 0;  // client height times the zoom factor
  int32_t scaledHeight = 0;  // height of the whole value range: zoomedHeight less two text lines
  int32_t jumpWidth = 0;     // columns the view moves on at the right edge
  bool operator==(const ChartLayout&) const = default;
};

// Character height of the chart's fonts from the client diagonal: a fiftieth of it, 8 to 24.
int32_t chartFontHeight(int32_t cx, int32_t cy);

// The axis font's average character width and line height, measured on the canvas with the axis
// font selected (the width of "x" stands for the average width, as it does for Arial).
platform::Size axisFontMetrics(platform::Canvas& canvas);

ChartLayout layOutChart(int32_t cx, int32_t cy, platform::Size metrics, float zoomFactor,
                        int32_t traceBackPercent);

}  // namespace vq
