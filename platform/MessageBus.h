#pragma once
// The program's own window messages: posted (queued, asynchronous) or sent (synchronous) to a
// window by its id, from any thread. Handlers always run on the user-interface thread, one at a
// time, in the order the messages arrived. A text payload travels inside the message (owned), so a
// sender may reuse its own storage at once.

#include <cstdint>
#include <string_view>

#include "platform/MessageText.h"

namespace vq::platform {

inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t UM_VIEW_UPDATE = WM_USER + 5;
inline constexpr uint32_t UM_START = WM_USER + 6;
inline constexpr uint32_t UM_START_GDM705 = WM_USER + 7;
inline constexpr uint32_t UM_VIEW_RESIZE = WM_USER + 8;
inline constexpr uint32_t UM_XY_SETUP = WM_USER + 9;
inline constexpr uint32_t UM_AUTOSCALE = WM_USER + 10;
inline constexpr uint32_t UM_PLAYBACK = WM_USER + 11;
inline constexpr uint32_t UM_EVALUATE = WM_USER + 12;

// Receivers of the program's messages.
enum class WindowId : int {
  MainFrame = 0,
  ChartView,     // COrbanelView
  BigTextPane,   // the big-text pane beside the chart
  BigView,       // the separate big-text window
  PointerMeter,  // CZeiger
  BarGraph,      // BARView
  XYFrame,       // CXYFDisplay
  XYDisplay,     // CXYDisplay
  Count
};

struct Message {
  uint32_t id = 0;
  intptr_t wParam = 0;
  intptr_t lParam = 0;
  MessageText text;  // owned text payload (sub-codes 6 and 7 of UM_VIEW_UPDATE)
  bool hasText = false;
};

// Receives the messages of one window; called on the user-interface thread only.
class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  virtual intptr_t handleMessage(const Message& message) = 0;
};

class MessageBus {
 public:
  virtual ~MessageBus() = default;
  // Queues the message for the window. Returns false (and drops it) when no such window exists.
  virtual bool post(WindowId target, Message message) = 0;
  // Runs the window's handler and returns its result; from a worker thread this blocks until the
  // user-interface thread has handled it. Returns 0 when no such window exists or the bus is shut.
  virtual intptr_t send(WindowId target, Message message) = 0;
};

inline Message makeMessage(uint32_t id, intptr_t wParam = 0, intptr_t lParam = 0) {
  Message m;
  m.id = id;
  m.wParam = wParam;
  m.lParam = lParam;
  return m;
}

inline Message makeTextMessage(uint32_t id, intptr_t wParam, std::string_view text) {
  Message m;
  m.id = id;
  m.wParam = wParam;
  m.text = text;
  m.hasText = true;
  return m;
}

}  // namespace vq::platform
