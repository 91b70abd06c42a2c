#pragma once
// The bar-graph window's client (BARView). Registered by its window as WindowId::BarGraph.

#include "displays/BarView.h"
#include "displays/qt/GraphViewWidget.h"

namespace vq {

class BarWidget : public GraphViewWidget<BARView> {
 public:
  using GraphViewWidget::GraphViewWidget;
};

}  // namespace vq
