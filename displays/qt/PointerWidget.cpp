/*
 * Connects bus messages and the context menu to the pointer view, which draws through the
 * surface's backing image and answers with an action to apply.
 */
#include "displays/qt/PointerWidget.h"

#include <QContextMenuEvent>

namespace vq {

PointerWidget::PointerWidget(Tables& tables, const Catalogue& catalogue, QWidget* parent)
    : ViewSurface(parent), view_(tables, catalogue) {}

intptr_t PointerWidget::handleMessage(const platform::Message& message) {
  switch (message.id) {
    case platform::UM_VIEW_RESIZE: {
      // Width travels in wParam and height in lParam.
      const ViewAction action =
          view_.onSize(static_cast<int32_t>(message.wParam), static_cast<int32_t>(message.lParam));
      apply(action);
      return action.result;
    }
    case platform::UM_VIEW_UPDATE: {
      ViewAction action;
      // The drawing runs before drawOver() returns, so the action is filled in when it is applied.
      drawOver(
          [&](platform::Canvas& canvas) { action = view_.onViewUpdate(canvas, clientRect()); });
      apply(action);
      return action.result;
    }
    default:
      return 0;
  }
}

void PointerWidget::contextMenuEvent(QContextMenuEvent* event) {
  runMenu(view_.contextMenu(), event->globalPos(), [this](int id) { return view_.command(id); });
}

}  // namespace vq
