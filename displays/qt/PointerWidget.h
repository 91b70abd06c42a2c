#pragma once
// The pointer-meter window's client (CZeiger). Registered by its window as WindowId::PointerMeter.

#include "displays/PointerView.h"
#include "displays/qt/GraphViewWidget.h"

namespace vq {

class PointerWidget : public GraphViewWidget<CZeiger> {
 public:
  using GraphViewWidget::GraphViewWidget;
};

}  // namespace vq
