#pragma once
// The four display windows as Qt top-level windows: big text (BigView, shell/qt/BigTextWindow),
// bar graph, pointer meter and X-Y. Each is opened by its command, titled from the catalogue when
// it opens (displayTitleRow), placed at its WindowBox, and closed by the user like any window;
// closing stores its rectangle as its box (DisplayRegistry). While open, its client's message
// handlers are registered on the bus (WindowId::BigView, BarGraph, PointerMeter, XYFrame and
// XYDisplay).
//
// The bar-graph, pointer-meter and X-Y clients come from content factories that the displays'
// widgets provide; without one a window shows a white client area and receives no messages.
//
// Ownership and threads: the dialogs object owns one for the whole run; the windows have no
// parent and are deleted when closed or by closeAll(). The application's objects and the queue
// outlive it. User-interface thread only.

#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "displays/WindowId.h"
#include "platform/MessageBus.h"
#include "platform/MessageQueue.h"
#include "shell/AppContext.h"
#include "shell/DisplayRegistry.h"

namespace vq {

// What a factory makes for a window: the client widget (a child of `window`, owned by it) and
// the handlers to register while the window is open. The handler registered under the window's
// own id (displayWindowId: the view, for X-Y the frame) also receives msg::XySetup (X-Y only) and
// msg::ViewResize right after the window was created, with the client's width and height.
struct DisplayContent {
  QWidget* widget = nullptr;
  std::vector<std::pair<WindowId, platform::MessageHandler*>> handlers;
  // A main-window command passed on to the window (the X-Y display's Print); true if handled.
  std::function<bool(int commandId)> command;
};
using DisplayContentFactory = std::function<DisplayContent(QWidget* window, AppContext& app)>;

class DisplayWindows {
 public:
  DisplayWindows(AppContext& app, platform::MessageQueue& queue);
  ~DisplayWindows();
  DisplayWindows(const DisplayWindows&) = delete;
  DisplayWindows& operator=(const DisplayWindows&) = delete;

  // Replaces the client of a window from its next opening on (the big-text window has its own).
  void setContentFactory(DisplayWindow window, DisplayContentFactory factory);

  // The window command: X-Y with fewer than two active graphs shows Row::XYNeedsTwoGraphs and opens
  // nothing; an open window is raised.
  void open(DisplayWindow window);
  bool isOpen(DisplayWindow window) const { return registry_.isOpen(window); }
  // Passes a command to an open window's client; false when it is closed or did not take it.
  bool passCommand(DisplayWindow window, int commandId);
  // The top-level window while open, else null.
  QWidget* window(DisplayWindow window) const;
  // Its rectangle now (outer frame), while open.
  std::optional<WindowBox> currentBox(DisplayWindow window) const;
  // Program end: destroys the open windows (X-Y, pointer meter, big text, bar graph).
  void closeAll();

  const DisplayRegistry& registry() const { return registry_; }

 private:
  class Frame;
  friend class Frame;
  void closing(Frame& frame);

  AppContext& app_;
  platform::MessageQueue& queue_;
  DisplayRegistry registry_;
  std::array<DisplayContentFactory, kDisplayWindowCount> factories_{};
  std::set<Frame*> frames_;  // every window not yet deleted, open or closed
};

}  // namespace vq
