#pragma once
// The pointer-meter window's client (CZeiger): forwards size changes, UM_VIEW_RESIZE,
// UM_VIEW_UPDATE, paint and the context menu to the view, which draws into the backing image.
// Registered by its window as WindowId::PointerMeter while the window is open.
//
// Ownership: owns its CZeiger; the tables and catalogue outlive it. UI thread only.

#include "displays/PointerView.h"
#include "displays/qt/ViewSurface.h"
#include "platform/MessageBus.h"

namespace vq {

class PointerWidget : public ViewSurface, public platform::MessageHandler {
 public:
  PointerWidget(Tables& tables, const Catalogue& catalogue, QWidget* parent = nullptr);

  CZeiger& view() { return view_; }
  intptr_t handleMessage(const platform::Message& message) override;

 protected:
  void fullRedraw(platform::Canvas& canvas) override { view_.draw(canvas, clientRect()); }
  void resized(int width, int height) override { apply(view_.onSize(width, height)); }
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  CZeiger view_;
};

}  // namespace vq
