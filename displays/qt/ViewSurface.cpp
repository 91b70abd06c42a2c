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
  if (image_.paintingActive()) {
    // The view's state must still move on; the picture comes from the redraw.
    QImage scratch(image_.size(), image_.format());
    {
      SurfaceCanvas canvas(scratch);
      drawing(canvas);
    }
    redrawPending_ = true;
    return;
  }
  QRect damage;
  {
    SurfaceCanvas canvas(image_);
    drawing(canvas);
    damage = canvas.damage();
  }
  lastDamage_ = damage;
  if (!damage.isEmpty()) update(damage);
  canvasEnded();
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
  if (image_.paintingActive()) return;  // stays pending until that canvas ends
  redrawPending_ = false;
  image_.fill(Qt::white);
  {
    SurfaceCanvas canvas(image_);
    fullRedraw(canvas);
  }
  ++redraws_;
  canvasEnded();
  redrawn();
}

void ViewSurface::canvasEnded() {
  if (image_.paintingActive()) return;  // an outer canvas still paints
  if (deferredSize_) {
    const QSize size = *deferredSize_;
    deferredSize_.reset();
    takeSize(size);
  } else if (redrawPending_) {
    update();
  }
}

void ViewSurface::takeSize(QSize size) {
  image_ = QImage(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
  image_.fill(Qt::white);
  redrawPending_ = true;
  resized(size.width(), size.height());
  update();
}

void ViewSurface::runMenu(const std::optional<ContextMenu>& menu, const QPoint& globalPos,
                          const std::function<ViewAction(int id)>& command) {
  if (!menu) return;
  const int id =
      menuRunner_ ? menuRunner_(*menu, globalPos) : runContextMenu(*menu, globalPos, this);
  if (id != 0) apply(command(id));
}

void ViewSurface::paintEvent(QPaintEvent* event) {
  painting_ = true;
  // An invalidation asked for the whole widget, so this event covers it.
  if (redrawPending_) redrawNow();
  QPainter painter(this);
  painter.drawImage(event->rect(), image_, event->rect());
  painting_ = false;
}

void ViewSurface::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Replacing the image under its open painter would end that painter on a freed device.
  if (image_.paintingActive()) {
    deferredSize_ = event->size();
    redrawPending_ = true;
    return;
  }
  takeSize(event->size());
}

}  // namespace vq
