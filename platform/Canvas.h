#pragma once
// The drawing calls the views make: a current pen and position, a text colour and font, single
// pixels, solid rectangles, text with its extent, save/restore of that state, and a window/viewport
// mapping. Coordinates are logical units under the current mapping. Text is Windows-1252 bytes.
//
// Backends: a QPainter canvas (platform/qt/) drawing into a view's backing image or a printer, and
// a recording canvas (platform/testing/) that keeps every call for tests. One thread (the UI
// thread) uses a canvas at a time.

#include <cstdint>
#include <string_view>

namespace vq::platform {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int32_t cx = 0, cy = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// The views' font: face "Arial" (a metric-compatible face where Arial is missing), character height
// `height` in logical units (the height of the characters, not of the cell), weight 400 or 700.
struct FontSpec {
  int32_t height = 12;
  int32_t weight = 400;
  bool operator==(const FontSpec&) const = default;
};

enum class MapMode {
  Text,         // 1 logical unit = 1 device pixel, y down
  Anisotropic,  // window extent → viewport extent, independently in x and y
  Isotropic,    // the same, but one scale for both axes (the smaller one)
};

struct Mapping {
  MapMode mode = MapMode::Text;
  Size windowExtent{1, 1};
  Size viewportExtent{1, 1};
  Point viewportOrigin{0, 0};
  bool operator==(const Mapping&) const = default;
};

enum class StockPen { Black, White };

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Solid pen of width 1 (device pixel) in the colour; stays until another pen is selected.
  virtual void selectPen(Rgb colour) = 0;
  virtual void selectStockPen(StockPen pen) = 0;
  virtual void setTextColour(Rgb colour) = 0;
  virtual void setBackgroundColour(Rgb colour) = 0;  // behind text (opaque text background)
  virtual void selectFont(const FontSpec& font) = 0;

  virtual void moveTo(int32_t x, int32_t y) = 0;
  // Line from the current position up to (not including) the end point, which becomes current.
  virtual void lineTo(int32_t x, int32_t y) = 0;
  virtual void setPixel(int32_t x, int32_t y, Rgb colour) = 0;
  virtual void fillSolidRect(const Rect& rect, Rgb colour) = 0;
  // Text with its top-left corner at (x, y), in the text colour on the background colour.
  virtual void textOut(int32_t x, int32_t y, std::string_view text) = 0;
  // Width and height of the text in the current font, in logical units.
  virtual Size textExtent(std::string_view text) = 0;

  // Saves/restores pen, text colour, background colour, font and mapping.
  virtual void save() = 0;
  virtual void restore() = 0;
  virtual void setMapping(const Mapping& mapping) = 0;
  virtual Mapping mapping() const = 0;
};

}  // namespace vq::platform
