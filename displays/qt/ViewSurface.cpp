#include "displays/qt/ViewSurface.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "displays/qt/SurfaceCanvas.h"

namespace vq {

ViewSurface::ViewSurface(QWidget* parent) : QWidget(parent) {
  // The image covers every pixel; the platform need not erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  image_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
  image_.fill(Qt::white);
}

void ViewSurface::drawOver(const std::function<void(platform::Canvas&)>& drawing) {
  QRect damage;
  {
    SurfaceCanvas canvas(image_);
    drawing(canvas);
    damage = canvas.damage();
  }
  lastDamage_ = damage;
  if (!damage.isEmpty()) update(damage);
}

void ViewSurface::invalidate() {
  redrawPending_ = true;
  update();
}

void ViewSurface::flush() {
  if (!redrawPending_) return;
  redrawNow();
  update();
}

const QImage& ViewSurface::image() {
  flush();
  return image_;
}

void ViewSurface::redrawNow() {
  redrawPending_ = false;
  image_.fill(Qt::white);
  {
    SurfaceCanvas canvas(image_);
    fullRedraw(canvas);
  }
  ++redraws_;
}

void ViewSurface::runMenu(const std::optional<ContextMenu>& menu, const QPoint& globalPos,
                          const std::function<ViewAction(int id)>& command) {
  if (!menu) return;
  const int id =
      menuRunner_ ? menuRunner_(*menu, globalPos) : runContextMenu(*menu, globalPos, this);
  if (id != 0) apply(command(id));
}

void ViewSurface::paintEvent(QPaintEvent* event) {
  // An invalidation asked for the whole widget, so this event covers it.
  if (redrawPending_) redrawNow();
  QPainter painter(this);
  painter.drawImage(event->rect(), image_, event->rect());
}

void ViewSurface::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize size = event->size();
  image_ = QImage(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
  image_.fill(Qt::white);
  redrawPending_ = true;
  resized(size.width(), size.height());
  update();
}

}  // namespace vq
