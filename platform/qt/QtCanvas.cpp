#include "platform/qt/QtCanvas.h"

#include <QFontMetrics>
#include <QPaintEngine>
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

// Clips a to b to the device, in device coordinates; false when nothing of it is over it.
bool clipToDevice(const QPaintDevice& device, QPointF& a, QPointF& b) {
  // One pixel beyond each edge, so that an end point cut onto the border and left out is one
  // nobody sees.
  const double left = -1, top = -1;
  const double right = device.width(), bottom = device.height();
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
  double t0 = 0, t1 = 1;
  // Liang-Barsky: p is the direction across an edge, q the distance to it.
  const auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!edge(-dx, a.x() - left) || !edge(dx, right - a.x()) || !edge(-dy, a.y() - top) ||
      !edge(dy, bottom - a.y()))
    return false;
  const QPointF start = a;
  if (t1 < 1) b = start + t1 * QPointF(dx, dy);
  if (t0 > 0) a = start + t0 * QPointF(dx, dy);
  return true;
}

}  // namespace

QtCanvas::QtCanvas(QPainter& painter) : painter_(painter), base_(painter.transform()) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
  applyFont();
}

QFont QtCanvas::fontOf(const FontSpec& wanted) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(1, wanted.height));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(wanted.weight, 1, 1000)));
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
  const QColor colour = colourOf(state_.pen);
  QPaintEngine* engine = painter_.paintEngine();
  if (engine == nullptr || engine->type() != QPaintEngine::Raster) {
    // Printers and PDF: a real line; the one pixel at its end does not matter there.
    QPen pen(colour);
    pen.setWidth(1);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    painter_.setPen(pen);
    painter_.drawLine(QPoint(from.x, from.y), QPoint(x, y));
    return;
  }
  // On screen images the views rely on the end point being left out whatever the direction
  // (needles and crosses are erased and redrawn pixel for pixel), which Qt's own line drawing
  // does only for lines running down and to the right. So rasterise in device pixels ourselves.
  QPointF a = painter_.transform().map(QPointF(from.x, from.y));
  QPointF b = painter_.transform().map(QPointF(x, y));
  // A wild end point (a value far off the scale) must not make us step through millions of
  // pixels nor round beyond int: keep only the part over the device.
  if (!clipToDevice(*painter_.device(), a, b)) return;
  int x0 = qRound(a.x()), y0 = qRound(a.y());
  const int x1 = qRound(b.x()), y1 = qRound(b.y());
  if (x0 == x1 && y0 == y1) return;
  painter_.save();
  painter_.resetTransform();
  if (y0 == y1) {
    const int left = x0 < x1 ? x0 : x1 + 1;
    painter_.fillRect(QRect(left, y0, std::abs(x1 - x0), 1), colour);
  } else if (x0 == x1) {
    const int top = y0 < y1 ? y0 : y1 + 1;
    painter_.fillRect(QRect(x0, top, 1, std::abs(y1 - y0)), colour);
  } else {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
      painter_.fillRect(QRect(x0, y0, 1, 1), colour);
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  painter_.restore();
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
