#pragma once
// CXYFDisplay: the logic of the X-Y window's frame. It owns the X-Y view (CXYDisplay), builds the
// menu bar (the File menu and one popup per axis listing the active graphs, the
// axis graph checked) and handles the axis choice and Quit.
//
// The frame widget owns one CXYFDisplay for the life of its window, forwards msg::XySetup,
// msg::ViewResize and its commands, shows menuBar() again whenever a command reports menuChanged,
// and makes a view widget around view() at set-up. Menus are data: a MenuItem with an identifier
// of 0, no text and no popup items stands for a separator. The tables, settings, catalogue and bus
// must outlive the frame. UI thread only.

#include <cstdint>
#include <memory>

#include "core/AppSettings.h"
#include "core/Catalogue.h"
#include "core/Tables.h"
#include "displays/ContextMenu.h"
#include "displays/XYDisplay.h"
#include "platform/MessageBus.h"

namespace vq {

class CXYFDisplay {
 public:
  static constexpr int xAxisId(int g) { return 138 + g; }
  static constexpr int yAxisId(int g) { return 146 + g; }

  struct FrameAction {
    intptr_t result = 0;       // 1 when the frame handled the command
    bool menuChanged = false;  // show menuBar() again
    bool invalidate = false;   // redraw the client area (the view)
    bool close = false;        // destroy the frame window
    bool operator==(const FrameAction&) const = default;
  };

  CXYFDisplay(Tables& tables, AppSettings& settings, const Catalogue& catalogue,
              platform::MessageBus& bus);

  // msg::XySetup with the client width and height: creates the view and the menu bar, then lets
  // the view title its document (msg::ViewResize). Result 0.
  intptr_t setup(int32_t width, int32_t height);
  // msg::ViewResize sent to the frame: passed on to its view. Result 1 (0 before set-up).
  intptr_t viewResize(int32_t width, int32_t height);

  // Null before set-up.
  CXYDisplay* view() { return view_.get(); }
  const ContextMenu& menuBar() const { return menuBar_; }

  // An axis choice (the menu bar is rebuilt and the view redrawn) or Quit. Anything else has result
  // 0 and goes on to the view.
  FrameAction command(int id);
  // Whether the frame takes the command: true for the axis items, which are therefore enabled.
  bool handlesCommand(int id) const;

 private:
  void buildMenuBar();
  MenuItem axisPopup(Row titleRow, int (*idOf)(int), int32_t chosen) const;

  Tables& tables_;
  AppSettings& settings_;
  const Catalogue& catalogue_;
  platform::MessageBus& bus_;
  std::unique_ptr<CXYDisplay> view_;
  ContextMenu menuBar_;
};

}  // namespace vq
