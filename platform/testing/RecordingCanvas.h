#pragma once
// A Canvas that draws nothing and records every call together with the state in effect after it
// (pen, text colour, background, font, mapping, current position), for exact checks in tests.
//
// Text metric (deterministic, independent of any font): a text of n bytes in a font of height h
// is n * max(1, h / 2) wide and h + 2 high, in logical units, whatever the mapping. For the chart
// view's axis font of height 14 that is a character width of 7 and a line height of 16. A test
// may replace the metric (setMetric), for example with a real font's, to lay out as a real
// backend would.
//
// save()/restore() keep the current position too, as the Qt canvas does; restore() without a
// matching save() changes nothing. Initial state: black pen and text, white background, the
// default FontSpec, mapping Text, position (0, 0).
//
// Owned by the test; one thread.

#include <functional>
#include <string>
#include <vector>

#include "platform/Canvas.h"

namespace vq::platform::testing {

enum class CanvasOp {
  SelectPen,
  SelectStockPen,
  SetTextColour,
  SetBackgroundColour,
  SelectFont,
  MoveTo,
  LineTo,
  SetPixel,
  FillSolidRect,
  TextOut,
  TextExtent,
  Save,
  Restore,
  SetMapping,
};

struct CanvasState {
  Rgb pen{0, 0, 0};
  Rgb textColour{0, 0, 0};
  Rgb background{255, 255, 255};
  FontSpec font{};
  Mapping mapping{};
  Point position{0, 0};
  bool operator==(const CanvasState&) const = default;
};

struct CanvasCall {
  CanvasOp op{};
  Point from{};       // LineTo: the position it started at
  Point to{};         // MoveTo, LineTo: the end point; SetPixel, TextOut: the point
  Rgb colour{};       // SelectPen, SetTextColour, SetBackgroundColour, SetPixel, FillSolidRect
  Rect rect{};        // FillSolidRect
  std::string text;   // TextOut, TextExtent
  CanvasState state;  // in effect after the call
};

struct LineCall {
  Point from, to;
  Rgb pen;
  bool operator==(const LineCall&) const = default;
};

struct TextCall {
  Point at;
  std::string text;
  Rgb colour;
  FontSpec font;
  bool operator==(const TextCall&) const = default;
};

struct PixelCall {
  Point at;
  Rgb colour;
  bool operator==(const PixelCall&) const = default;
};

struct RectCall {
  Rect rect;
  Rgb colour;
  Mapping mapping;
  bool operator==(const RectCall&) const = default;
};

class RecordingCanvas : public Canvas {
 public:
  using Metric = std::function<Size(std::string_view text, const FontSpec& font)>;

  RecordingCanvas();
  void setMetric(Metric metric) { metric_ = std::move(metric); }
  static Size defaultMetric(std::string_view text, const FontSpec& font);

  void selectPen(Rgb colour) override;
  void selectStockPen(StockPen pen) override;
  void setTextColour(Rgb colour) override;
  void setBackgroundColour(Rgb colour) override;
  void selectFont(const FontSpec& font) override;
  void moveTo(int32_t x, int32_t y) override;
  void lineTo(int32_t x, int32_t y) override;
  void setPixel(int32_t x, int32_t y, Rgb colour) override;
  void fillSolidRect(const Rect& rect, Rgb colour) override;
  void textOut(int32_t x, int32_t y, std::string_view text) override;
  Size textExtent(std::string_view text) override;
  void save() override;
  void restore() override;
  void setMapping(const Mapping& mapping) override;
  Mapping mapping() const override { return state_.mapping; }

  const std::vector<CanvasCall>& calls() const { return calls_; }
  const CanvasState& state() const { return state_; }
  int depth() const { return static_cast<int>(saved_.size()); }
  void clear() { calls_.clear(); }

  // Filtered views of the calls, in call order.
  std::vector<LineCall> lines() const;
  std::vector<TextCall> texts() const;
  std::vector<PixelCall> pixels() const;
  std::vector<RectCall> rects() const;
  std::vector<LineCall> linesWithPen(Rgb pen) const;
  std::size_t count(CanvasOp op) const;

 private:
  CanvasCall& record(CanvasOp op);

  Metric metric_;
  CanvasState state_;
  std::vector<CanvasState> saved_;
  std::vector<CanvasCall> calls_;
};

}  // namespace vq::platform::testing
