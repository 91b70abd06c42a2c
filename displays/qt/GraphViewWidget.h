#pragma once
// The client of a window that shows one of the simple graph views (BARView, CZeiger): forwards
// size changes, msg::ViewResize, the view updates, paint and the context menu to the view, which
// draws into the backing image. Registered by its window under its WindowId while the window is
// open.
//
// Ownership: owns its view; the tables and catalogue outlive it. UI thread only.

#include <QContextMenuEvent>

#include "displays/qt/ViewSurface.h"
#include "platform/MessageBus.h"

namespace vq {

template <class View>
class GraphViewWidget : public ViewSurface, public platform::MessageHandler {
 public:
  GraphViewWidget(Tables& tables, const Catalogue& catalogue, QWidget* parent = nullptr)
      : ViewSurface(parent), view_(tables, catalogue) {}

  View& view() { return view_; }

  intptr_t handleMessage(const platform::Message& message) override {
    if (const auto* resize = std::get_if<platform::msg::ViewResize>(&message)) {
      const ViewAction action = view_.onSize(resize->width, resize->height);
      apply(action);
      return action.result;
    }
    if (!platform::isViewUpdate(message)) return 0;
    ViewAction action;
    drawOver([&](platform::Canvas& canvas) { action = view_.onViewUpdate(canvas, clientRect()); });
    apply(action);
    return action.result;
  }

 protected:
  void fullRedraw(platform::Canvas& canvas) override { view_.draw(canvas, clientRect()); }
  void resized(int width, int height) override { apply(view_.onSize(width, height)); }
  void contextMenuEvent(QContextMenuEvent* event) override {
    runMenu(view_.contextMenu(), event->globalPos(), [this](int id) { return view_.command(id); });
  }

 private:
  View view_;
};

}  // namespace vq
