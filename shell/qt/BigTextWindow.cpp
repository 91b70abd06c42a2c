/*
 * Passes events to the plain view and carries out the ViewAction that comes back. A view update
 * draws into the existing image first; only when the action asks for invalidation does apply()
 * clear the image and have the view paint everything. Paint events never reach the view, since
 * they copy the finished image.
 */
#include "shell/qt/BigTextWindow.h"

#include <QResizeEvent>

#include "core/Playback.h"

namespace vq {

BigTextWindow::BigTextWindow(AppContext& app, QWidget* parent)
    : QWidget(parent),
      view_({app.tables, app.settings, app.catalogue, app.clock,
             [&playback = app.playback] { return playback.active(); }}) {
  setObjectName(QStringLiteral("bigTextView"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

intptr_t BigTextWindow::handleMessage(const platform::Message& message) {
  if (platform::isViewUpdate(message)) {
    ViewAction action;
    // draw() runs the lambda before it returns, so the action is filled in when apply() reads it.
    surface_.draw([&](platform::Canvas& c) { action = view_.viewUpdate(c); });
    apply(action);
    return action.result;
  }
  if (const auto* resize = std::get_if<platform::msg::ViewResize>(&message)) {
    apply(view_.resize(resize->width, resize->height));
    return 1;
  }
  return 0;
}

void BigTextWindow::apply(const ViewAction& action) {
  if (action.invalidate) surface_.redraw([this](platform::Canvas& c) { view_.paint(c); });
}

void BigTextWindow::paintEvent(QPaintEvent*) { surface_.paint(); }

void BigTextWindow::resizeEvent(QResizeEvent* event) {
  // The image takes the new size before the view is told: a redraw that the view asks for must
  // land in the new image, as a later resize would wipe it.
  surface_.resize(event->size());
  apply(view_.resize(event->size().width(), event->size().height()));
}

}  // namespace vq
