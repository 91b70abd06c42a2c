/*
 * Keeps a view's picture in an off-screen image, which draw() adds to and redraw() starts again
 * from white. Both make the image at the widget's size if there is none yet, so drawing may come
 * before the first resize.
 */
#include "shell/qt/BigTextSurface.h"

#include <QPainter>
#include <QWidget>

#include "platform/qt/QtCanvas.h"

namespace vq {

void BigTextSurface::resize(const QSize& size) {
  // A QImage without width or height is null and cannot be painted on; a size of 0 x 300 therefore
  // becomes 1 x 300.
  image_ = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image_.fill(Qt::white);
}

void BigTextSurface::draw(const std::function<void(platform::Canvas&)>& drawing) {
  if (image_.isNull()) resize(widget_.size());
  {
    // The inner block ends the painter, and the canvas before it, so that drawing on the image is
    // finished when the repaint is requested.
    QPainter painter(&image_);
    platform::QtCanvas canvas(painter);
    drawing(canvas);
  }
  widget_.update();
}

void BigTextSurface::redraw(const std::function<void(platform::Canvas&)>& drawing) {
  if (image_.isNull()) resize(widget_.size());
  image_.fill(Qt::white);
  draw(drawing);
}

void BigTextSurface::paint() {
  QPainter painter(&widget_);
  painter.drawImage(0, 0, image_);
}

}  // namespace vq
