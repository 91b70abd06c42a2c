#pragma once
// A Canvas on a view's backing image that remembers the area it touched, so that a small update
// repaints only that part of the widget. The painter is opened at the first drawing call, not at
// construction: a handler that only shows a message box (whose event loop may run other handlers
// that draw on the same image) never holds the image open.
//
// The touched area is kept in image pixels: every line, pixel, rectangle and text box mapped
// through the mapping in force, widened by a pixel for the pen.
//
// Ownership: the image is the caller's and outlives the canvas; the painter ends with the canvas.
// UI thread only.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <memory>
#include <vector>

#include "platform/Canvas.h"
#include "platform/qt/QtCanvas.h"

namespace vq {

class SurfaceCanvas final : public platform::Canvas {
 public:
  explicit SurfaceCanvas(QImage& image);
  ~SurfaceCanvas() override;
  SurfaceCanvas(const SurfaceCanvas&) = delete;
  SurfaceCanvas& operator=(const SurfaceCanvas&) = delete;

  // The part of the image drawn on so far (empty when nothing was drawn).
  QRect damage() const { return damage_; }
  void selectPen(platform::Rgb colour) override { qt().selectPen(colour); }
  void selectStockPen(platform::StockPen pen) override { qt().selectStockPen(pen); }
  void setTextColour(platform::Rgb colour) override { qt().setTextColour(colour); }
  void setBackgroundColour(platform::Rgb colour) override { qt().setBackgroundColour(colour); }
  void selectFont(const platform::FontSpec& font) override { qt().selectFont(font); }
  void moveTo(int32_t x, int32_t y) override;
  void lineTo(int32_t x, int32_t y) override;
  void setPixel(int32_t x, int32_t y, platform::Rgb colour) override;
  void fillSolidRect(const platform::Rect& rect, platform::Rgb colour) override;
  void textOut(int32_t x, int32_t y, std::string_view text) override;
  platform::Size textExtent(std::string_view text) override { return qt().textExtent(text); }
  void save() override;
  void restore() override;
  void setMapping(const platform::Mapping& mapping) override { qt().setMapping(mapping); }
  platform::Mapping mapping() const override;

 private:
  // The canvas on the open painter; opens it on first use.
  platform::QtCanvas& qt();
  void touch(const QRectF& logical, int widen);

  QImage& image_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<platform::QtCanvas> canvas_;
  platform::Point position_{};
  std::vector<platform::Point> saved_;
  QRect damage_;
};

}  // namespace vq
