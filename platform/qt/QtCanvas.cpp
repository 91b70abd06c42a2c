#include "platform/qt/QtCanvas.h"

#include <QFontMetrics>
#include <QPen>
#include <QString>
#include <algorithm>
#include <cmath>

namespace vq::platform {
namespace {

QColor colourOf(Rgb c) { return QColor(c.r, c.g, c.b); }

QString textOf(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtCanvas::QtCanvas(QPainter& painter) : painter_(painter), base_(painter.transform()) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
  applyFont();
}

QFont QtCanvas::fontOf(const FontSpec& spec) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(1, spec.height));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(spec.weight, 1, 1000)));
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

QTransform QtCanvas::transformOf(const Mapping& m) {
  if (m.mode == MapMode::Text) return {};
  const double wx = m.windowExtent.cx != 0 ? m.windowExtent.cx : 1;
  const double wy = m.windowExtent.cy != 0 ? m.windowExtent.cy : 1;
  double sx = m.viewportExtent.cx / wx;
  double sy = m.viewportExtent.cy / wy;
  if (m.mode == MapMode::Isotropic) {
    const double s = std::min(std::fabs(sx), std::fabs(sy));
    sx = std::copysign(s, sx);
    sy = std::copysign(s, sy);
  }
  return QTransform(sx, 0, 0, sy, m.viewportOrigin.x, m.viewportOrigin.y);
}

void QtCanvas::selectStockPen(StockPen pen) {
  state_.pen = pen == StockPen::White ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
}

void QtCanvas::selectFont(const FontSpec& font) {
  state_.font = font;
  applyFont();
}

void QtCanvas::applyFont() {
  font_ = fontOf(state_.font);
  painter_.setFont(font_);
}

void QtCanvas::applyTransform() { painter_.setTransform(transformOf(state_.mapping) * base_); }

void QtCanvas::lineTo(int32_t x, int32_t y) {
  const Point from = state_.position;
  state_.position = {x, y};
  if (from == state_.position) return;
  QPen pen(colourOf(state_.pen));
  pen.setWidth(1);
  pen.setCosmetic(true);
  pen.setCapStyle(Qt::FlatCap);
  painter_.setPen(pen);
  painter_.drawLine(QPoint(from.x, from.y), QPoint(x, y));
}

void QtCanvas::setPixel(int32_t x, int32_t y, Rgb colour) {
  // One device pixel at the mapped point, whatever the scale.
  const QPointF at = painter_.transform().map(QPointF(x, y));
  painter_.save();
  painter_.resetTransform();
  painter_.fillRect(QRect(int(std::floor(at.x())), int(std::floor(at.y())), 1, 1),
                    colourOf(colour));
  painter_.restore();
}

void QtCanvas::fillSolidRect(const Rect& rect, Rgb colour) {
  painter_.fillRect(QRect(rect.left, rect.top, rect.width(), rect.height()), colourOf(colour));
}

void QtCanvas::textOut(int32_t x, int32_t y, std::string_view text) {
  const QString s = textOf(text);
  const QFontMetrics metrics(font_, painter_.device());
  painter_.fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()),
                    colourOf(state_.background));
  painter_.setPen(colourOf(state_.text));
  painter_.drawText(QPoint(x, y + metrics.ascent()), s);
}

Size QtCanvas::textExtent(std::string_view text) {
  const QFontMetrics metrics(font_, painter_.device());
  return {metrics.horizontalAdvance(textOf(text)), metrics.height()};
}

void QtCanvas::save() { saved_.push_back(state_); }

void QtCanvas::restore() {
  if (saved_.empty()) return;
  const bool fontChanged = !(saved_.back().font == state_.font);
  const bool mappingChanged = !(saved_.back().mapping == state_.mapping);
  state_ = saved_.back();
  saved_.pop_back();
  if (fontChanged) applyFont();
  if (mappingChanged) applyTransform();
}

void QtCanvas::setMapping(const Mapping& mapping) {
  state_.mapping = mapping;
  applyTransform();
}

}  // namespace vq::platform
