#pragma once
// The four display windows of the "Fenster" / "Windows" menu (big text, bar graph, pointer meter,
// X-Y): which are open, their window and view objects while open, and the WindowBox each opens at.
// The boxes live in AppSettings, so a box stored when a window is closed is the one the settings
// save at program end and the one the next opening uses.
//
// The window and view objects are opaque here: the Qt side (shell/qt/DisplayWindows) creates and
// destroys them and tells the registry; nothing here dereferences them.
//
// Ownership and threads: the application owns one registry for the whole run, with settings that
// outlive it. User-interface thread only.

#include <array>
#include <functional>
#include <string>

#include "core/AppSettings.h"
#include "core/Catalogue.h"
#include "core/Tables.h"
#include "displays/WindowId.h"
#include "platform/MessageBus.h"
#include "shell/CommandState.h"
#include "shell/Settings.h"

namespace vq {

inline constexpr int kDisplayWindowCount = static_cast<int>(DisplayWindow::Count);

// The order in which the application's end destroys the windows still open.
inline constexpr std::array<DisplayWindow, kDisplayWindowCount> kDisplayCloseOrder = {
    DisplayWindow::XY, DisplayWindow::PointerMeter, DisplayWindow::BigText,
    DisplayWindow::BarGraph};

// Catalogue row of the window title.
Row displayTitleRow(DisplayWindow window);
// The message bus id under which the window's object receives the view updates (for X-Y the
// frame; its view registers as WindowId::XYDisplay itself).
WindowId displayWindowId(DisplayWindow window);
// Command id of the window's menu item and tool bar button.
int displayCommandId(DisplayWindow window);

class DisplayRegistry {
 public:
  explicit DisplayRegistry(AppSettings& settings) : settings_(settings) {}

  // Empty when the window may be created now, else the message to show instead: the X-Y
  // display needs at least two active graphs (Row::XYNeedsTwoGraphs). An open window is not refused
  // here; its command is disabled while it is open.
  std::string openRefusal(DisplayWindow window, const std::array<GraphRecord, kGraphCount>& graphs,
                          const Catalogue& catalogue) const;

  // Where the window opens: its stored box.
  const WindowBox& box(DisplayWindow window) const;

  // The window was created and laid out: it is open from now on.
  void opened(DisplayWindow window, void* windowObject, void* viewObject);
  // The window is going away: `lastBox` (its rectangle now) becomes its stored box, then the
  // open flag and both objects are cleared. Ignored for a window that is not open.
  void closed(DisplayWindow window, const WindowBox& lastBox);

  bool isOpen(DisplayWindow window) const { return slot(window).open; }
  void* windowObject(DisplayWindow window) const { return slot(window).windowObject; }
  void* viewObject(DisplayWindow window) const { return slot(window).viewObject; }

  // The open flags as the command rules take them (CommandState::windowOpen).
  std::array<bool, kDisplayWindowCount> openFlags() const;

  // For saveSettings: the rectangle of each open window (asked from `currentBox`); a closed window
  // leaves its entry empty, so the stored box is saved.
  void fillLiveWindows(
      LiveWindows& live,
      const std::function<WindowBox(DisplayWindow, void* windowObject)>& currentBox) const;

  // The application's end: `destroy` is called for every open window in kDisplayCloseOrder; it
  // must destroy the window, which reports closed() on its way out. A window that does not is
  // closed here with its stored box.
  void closeAll(const std::function<void(DisplayWindow, void* windowObject)>& destroy);

 private:
  struct Slot {
    bool open = false;
    void* windowObject = nullptr;
    void* viewObject = nullptr;
  };
  static int index(DisplayWindow window) { return static_cast<int>(window); }
  const Slot& slot(DisplayWindow window) const { return slots_[index(window)]; }
  WindowBox& storedBox(DisplayWindow window);

  AppSettings& settings_;
  std::array<Slot, kDisplayWindowCount> slots_{};
};

}  // namespace vq
