#pragma once
// The bar-graph window's client (BARView): forwards size changes, UM_VIEW_RESIZE, UM_VIEW_UPDATE,
// paint and the context menu to the view, which draws into the backing image. Registered by its
// window as WindowId::BarGraph while the window is open.
//
// Ownership: owns its BARView; the tables and catalogue outlive it. UI thread only.

#include "displays/BarView.h"
#include "displays/qt/ViewSurface.h"
#include "platform/MessageBus.h"

namespace vq {

class BarWidget : public ViewSurface, public platform::MessageHandler {
 public:
  BarWidget(Tables& tables, const Catalogue& catalogue, QWidget* parent = nullptr);

  BARView& view() { return view_; }
  intptr_t handleMessage(const platform::Message& message) override;

 protected:
  void fullRedraw(platform::Canvas& canvas) override { view_.draw(canvas, clientRect()); }
  void resized(int width, int height) override { apply(view_.onSize(width, height)); }
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  BARView view_;
};

}  // namespace vq
