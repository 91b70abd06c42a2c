/*
 * Passes drawing calls to a QtCanvas on the image and unites the area of each into the damage. The
 * pen position is tracked here as well, since a line's area needs its starting point.
 */
#include "displays/qt/SurfaceCanvas.h"

namespace vq {

SurfaceCanvas::SurfaceCanvas(QImage& image) : image_(image) {}

SurfaceCanvas::~SurfaceCanvas() {
  // The canvas refers to the painter, so it goes first.
  canvas_.reset();
  if (painter_) painter_->end();
}

platform::QtCanvas& SurfaceCanvas::qt() {
  if (!canvas_) {
    painter_ = std::make_unique<QPainter>(&image_);
    canvas_ = std::make_unique<platform::QtCanvas>(*painter_);
  }
  return *canvas_;
}

platform::Mapping SurfaceCanvas::mapping() const {
  // Asking for the mapping does not open the painter.
  return canvas_ ? canvas_->mapping() : platform::Mapping{};
}

// Normalizing handles lines drawn up or left. With a one-to-one mapping, a line from (10,20) to
// (4,5) widened by 1 covers x 3 to 10 and y 4 to 20.
void SurfaceCanvas::touch(const QRectF& logical, int widen) {
  const QRect device = platform::QtCanvas::transformOf(mapping())
                           .mapRect(logical.normalized())
                           .toAlignedRect()
                           .adjusted(-widen, -widen, widen, widen);
  damage_ = damage_.united(device.intersected(image_.rect()));
}

void SurfaceCanvas::moveTo(int32_t x, int32_t y) {
  position_ = {x, y};
  qt().moveTo(x, y);
}

void SurfaceCanvas::lineTo(int32_t x, int32_t y) {
  touch(QRectF(QPointF(position_.x, position_.y), QPointF(x, y)), 1);
  position_ = {x, y};
  qt().lineTo(x, y);
}

void SurfaceCanvas::setPixel(int32_t x, int32_t y, platform::Rgb colour) {
  touch(QRectF(x, y, 1, 1), 1);
  qt().setPixel(x, y, colour);
}

void SurfaceCanvas::fillSolidRect(const platform::Rect& rect, platform::Rgb colour) {
  touch(QRectF(rect.left, rect.top, rect.width(), rect.height()), 0);
  qt().fillSolidRect(rect, colour);
}

void SurfaceCanvas::textOut(int32_t x, int32_t y, std::string_view text) {
  // Measured with the font in force, so it must precede any font change.
  const platform::Size extent = qt().textExtent(text);
  touch(QRectF(x, y, extent.cx, extent.cy), 1);
  qt().textOut(x, y, text);
}

void SurfaceCanvas::save() {
  saved_.push_back(position_);
  qt().save();
}

void SurfaceCanvas::restore() {
  // An unmatched restore leaves the tracked position alone.
  if (!saved_.empty()) {
    position_ = saved_.back();
    saved_.pop_back();
  }
  qt().restore();
}

}  // namespace vq
