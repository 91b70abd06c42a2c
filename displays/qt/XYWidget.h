#pragma once
// The X-Y view's client (CXYDisplay): forwards size changes, the view updates, paint, the context
// menu and printing to the view, which draws into the backing image. The view belongs to the X-Y
// frame's logic and exists from the frame's set-up on; before that the widget stays white and
// ignores its messages. Registered by its window as WindowId::XYDisplay while the window is open.
//
// Ownership: the view is not owned and must outlive the widget (both go with the X-Y window).
// UI thread only.

#include "displays/XYDisplay.h"
#include "displays/qt/ViewSurface.h"
#include "platform/MessageBus.h"

namespace vq {

class XYWidget : public ViewSurface, public platform::MessageHandler {
 public:
  explicit XYWidget(QWidget* parent = nullptr) : ViewSurface(parent) {}

  // The view of the set-up frame: laid out for the widget's size and drawn.
  void attach(CXYDisplay* view);
  CXYDisplay* view() const { return view_; }

  // A view update: msg::Redraw redraws everything, the others add the newest point.
  intptr_t handleMessage(const platform::Message& message) override;
  // The one printed page. The view lays itself out for the page; the window gets its own layout
  // back afterwards (a size change for the view) and is drawn anew.
  void printPage(platform::Canvas& canvas, const platform::Rect& page);

 protected:
  void fullRedraw(platform::Canvas& canvas) override;
  void resized(int width, int height) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  CXYDisplay* view_ = nullptr;
};

}  // namespace vq
