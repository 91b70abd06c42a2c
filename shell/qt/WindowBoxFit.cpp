/*
 * Chooses the screen for a stored window box and keeps the window's outer edge to that box. The
 * constructor applies the box as if there were no decoration; the event filter then waits for
 * margins that are not null and corrects the size once.
 */
#include "shell/qt/WindowBoxFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vq {

ScreenArea availableAreaFor(const WindowBox& box) {
  const QRect wanted(box.x, box.y, box.width, box.height);
  const QScreen* best = QGuiApplication::primaryScreen();
  qint64 bestArea = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->availableGeometry().intersected(wanted);
    // Boxes that do not meet give area 0, which never beats the start value, so the primary screen
    // stays. On a tie the earlier screen wins.
    const qint64 area = qint64{common.width()} * common.height();
    if (area > bestArea) {
      best = screen;
      bestArea = area;
    }
  }
  // With no screen at all the area comes back as a default ScreenArea.
  if (best == nullptr) return {};
  const QRect r = best->availableGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

WindowBoxFit::WindowBoxFit(QWidget& window, const WindowBox& box, const ScreenArea& area,
                           std::function<void()> fitted, MarginSource margins)
    : QObject(&window),
      window_(window),
      box_(placeOnArea(box, area)),
      onFitted_(std::move(fitted)),
      margins_(margins ? std::move(margins) : [](const QWidget& w) {
        const QRect outer = w.frameGeometry(), inner = w.geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                        outer.right() - inner.right(), outer.bottom() - inner.bottom());
      }) {
  // A top-level window's position is that of its decoration's corner.
  window_.move(box_.x, box_.y);
  window_.resize(box_.width, box_.height);
  window_.installEventFilter(this);
}

bool WindowBoxFit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && !fitted_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
        fitToDecoration();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void WindowBoxFit::fitToDecoration() {
  // Started maximised or full screen: the window manager decides, the box is its normal place.
  if (window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
    return;
  const QMargins m = margins_(window_);
  if (m.isNull()) return;  // not known yet (or no decoration at all: the client is the box)
  // Set before the resize and move, whose events come back through eventFilter() and would start
  // the fit again.
  fitted_ = true;
  // A box 800 wide with margins of 4 left and right gives a client of 792. The lower bound of 1
  // holds when the decoration is larger than the box.
  window_.resize(std::max(1, box_.width - m.left() - m.right()),
                 std::max(1, box_.height - m.top() - m.bottom()));
  window_.move(box_.x, box_.y);
  if (onFitted_) onFitted_();
}

}  // namespace vq
