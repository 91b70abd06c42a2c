#include "displays/qt/XYWidget.h"

#include <QContextMenuEvent>

namespace vq {
namespace {

// A drawing that rescales asks for one more; the second finds the scales settled (the chart's
// autoScale() computes only when the ring moved), the third is a safety margin.
constexpr int kMaxDrawPasses = 3;

}  // namespace

void XYWidget::attach(CXYDisplay* view) {
  view_ = view;
  if (view_ != nullptr) view_->onSize(width(), height());
  invalidate();
}

intptr_t XYWidget::handleMessage(const platform::Message& message) {
  if (!platform::isViewUpdate(message) || view_ == nullptr) return 0;
  ViewAction action;
  drawOver([&](platform::Canvas& canvas) { action = view_->onViewUpdate(canvas, message); });
  apply(action);
  return action.result;
}

void XYWidget::fullRedraw(platform::Canvas& canvas) {
  if (view_ == nullptr) return;
  for (int pass = 0; pass < kMaxDrawPasses; ++pass) {
    if (pass > 0) canvas.fillSolidRect(clientRect(), {255, 255, 255});
    if (!view_->draw(canvas).invalidate) break;
  }
}

void XYWidget::resized(int width, int height) {
  if (view_ != nullptr) apply(view_->onSize(width, height));
}

void XYWidget::contextMenuEvent(QContextMenuEvent* event) {
  if (view_ == nullptr) return;
  runMenu(view_->contextMenu(), event->globalPos(), [this](int id) { return view_->command(id); });
}

void XYWidget::printPage(platform::Canvas& canvas, const platform::Rect& page) {
  if (view_ == nullptr) return;
  view_->print(canvas, page);
  apply(view_->onSize(width(), height()));
  invalidate();
}

}  // namespace vq
