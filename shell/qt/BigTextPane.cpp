/*
 * Connects queue messages and Qt events to view_, which draws through surface_. View updates and
 * resizes return a ViewAction, whose invalidate flag leads to a full repaint through redraw();
 * paintEvent itself never calls the view.
 */
#include "shell/qt/BigTextPane.h"

#include <QResizeEvent>

#include "core/Playback.h"
#include "displays/WindowId.h"

namespace vq {

BigTextPane::BigTextPane(AppContext& app, platform::MessageQueue& queue, QWidget* parent)
    : QWidget(parent),
      queue_(queue),
      view_({app.tables, app.settings, app.catalogue, app.clock,
             [&playback = app.playback] { return playback.active(); }}) {
  setObjectName(QStringLiteral("bigTextPane"));
  setFocusPolicy(Qt::ClickFocus);
  // Qt then skips erasing the background, so surface_ has to cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  queue_.registerWindow(WindowId::BigTextPane, this);
}

BigTextPane::BigTextPane(AppContext& app, QWidget* parent)
    : BigTextPane(app, dynamic_cast<platform::MessageQueue&>(app.bus), parent) {}

BigTextPane::~BigTextPane() { queue_.unregisterWindow(WindowId::BigTextPane); }

intptr_t BigTextPane::handleMessage(const platform::Message& message) {
  if (!platform::isViewUpdate(message)) return 0;
  ViewAction action;
  surface_.draw([&](platform::Canvas& c) { action = view_.viewUpdate(c, message); });
  // Runs after draw() has returned, so the full repaint is not nested inside the update's drawing.
  if (action.invalidate) redraw();
  return action.result;
}

void BigTextPane::redraw() {
  surface_.redraw([this](platform::Canvas& c) { view_.paint(c); });
}

void BigTextPane::paintEvent(QPaintEvent*) { surface_.paint(); }

void BigTextPane::resizeEvent(QResizeEvent* event) {
  // The surface takes the new size first, because view_.resize draws on its canvas.
  surface_.resize(event->size());
  ViewAction action;
  surface_.draw([&](platform::Canvas& c) {
    action = view_.resize(c, event->size().width(), event->size().height());
  });
  if (action.invalidate) redraw();
}

void BigTextPane::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  redraw();
}

}  // namespace vq
