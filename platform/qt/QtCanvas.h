#pragma once
// A Canvas on a QPainter: a view's backing image on the screen, or a printer page.
//
// Pens are solid, 1 device pixel wide (cosmetic) with flat caps, so that a line leaves out its end
// point as the device context does; a line to the current position draws nothing. Fonts are
// "Arial" (fontconfig supplies a metric-compatible face) with the pixel size of FontSpec::height in
// logical units and the weight mapped one to one (400 normal, 700 bold), drawn without
// antialiasing. Text is Windows-1252; QString::fromLatin1 covers the characters the views use
// (0xB0, 0xB2 and 0xB3 are the same code points in Latin-1). Text is drawn on an opaque box in
// the background colour (white until set), its top-left corner at the point.
//
// Mappings become a QTransform composed with the painter's transform at construction: Anisotropic
// scales x and y by viewport / window extent separately, Isotropic uses the smaller scale for both
// (keeping each axis' sign), both then moved to the viewport origin; a zero window extent counts
// as 1. save()/restore() keep pen, colours, font, mapping and the current position.
//
// Ownership: the painter is the caller's, active for the canvas' whole life. UI thread only.

#include <QFont>
#include <QPainter>
#include <QTransform>
#include <vector>

#include "platform/Canvas.h"

namespace vq::platform {

class QtCanvas : public Canvas {
 public:
  explicit QtCanvas(QPainter& painter);

  void selectPen(Rgb colour) override { state_.pen = colour; }
  void selectStockPen(StockPen pen) override;
  void setTextColour(Rgb colour) override { state_.text = colour; }
  void setBackgroundColour(Rgb colour) override { state_.background = colour; }
  void selectFont(const FontSpec& font) override;
  void moveTo(int32_t x, int32_t y) override { state_.position = {x, y}; }
  void lineTo(int32_t x, int32_t y) override;
  void setPixel(int32_t x, int32_t y, Rgb colour) override;
  void fillSolidRect(const Rect& rect, Rgb colour) override;
  void textOut(int32_t x, int32_t y, std::string_view text) override;
  Size textExtent(std::string_view text) override;
  void save() override;
  void restore() override;
  void setMapping(const Mapping& mapping) override;
  Mapping mapping() const override { return state_.mapping; }

  // The font a FontSpec stands for.
  static QFont fontOf(const FontSpec& wanted);
  // The transform of a mapping, before the painter's own.
  static QTransform transformOf(const Mapping& mapping);

 private:
  struct State {
    Rgb pen{0, 0, 0};
    Rgb text{0, 0, 0};
    Rgb background{255, 255, 255};
    FontSpec font{};
    Mapping mapping{};
    Point position{0, 0};
  };

  void applyFont();
  void applyTransform();

  QPainter& painter_;
  QTransform base_;
  State state_;
  std::vector<State> saved_;
  QFont font_;
};

}  // namespace vq::platform
