#pragma once
// The program's windows, as receivers of the message queue.

#include "platform/MessageBus.h"

namespace vq {

enum class WindowId : int {
  MainFrame = 0,
  ChartView,     // the scrolling chart
  BigTextPane,   // the big-text pane beside the chart
  BigView,       // the separate big-text window
  PointerMeter,  // the pointer meter
  BarGraph,      // the bar graph
  XYFrame,       // the X-Y window's frame
  XYDisplay,     // the X-Y plot
  Count
};
static_assert(static_cast<int>(WindowId::Count) <= platform::kReceiverSlots);

}  // namespace vq
