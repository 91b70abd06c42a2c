/*
 * Keeps a running drawing state and appends one CanvasCall, with a full copy of that state, for
 * each call that draws, measures or changes state. The query methods scan these calls and take
 * pen, font, text colour or mapping from the copy, so later changes do not alter earlier results.
 * clear() drops the calls only; the current state and the save stack carry on.
 */
#include "platform/testing/RecordingCanvas.h"

#include <algorithm>

namespace vq::platform::testing {

RecordingCanvas::RecordingCanvas() : metric_(&RecordingCanvas::defaultMetric) {}

// Counts bytes, so a two-byte UTF-8 letter is two characters wide. At height 20, "abc" is 3 * 10 =
// 30 wide and 22 high; at height 1 the halved width would be 0 and is raised to 1.
Size RecordingCanvas::defaultMetric(std::string_view text, const FontSpec& font) {
  const int32_t charWidth = std::max<int32_t>(1, font.height / 2);
  return {static_cast<int32_t>(text.size()) * charWidth, font.height + 2};
}

// Callers change state_ first, because it is copied here. The returned reference is for filling in
// the operation's own fields and holds only until the next record(), which may move the elements
// of calls_.
CanvasCall& RecordingCanvas::record(CanvasOp op) {
  CanvasCall& call = calls_.emplace_back();
  call.op = op;
  call.state = state_;
  return call;
}

void RecordingCanvas::selectPen(Rgb colour) {
  state_.pen = colour;
  record(CanvasOp::SelectPen).colour = colour;
}

void RecordingCanvas::selectStockPen(StockPen pen) {
  // Any stock pen other than White is taken as black. The colour is stored as for selectPen(), so
  // linesWithPen() finds lines of both kinds.
  state_.pen = pen == StockPen::White ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
  record(CanvasOp::SelectStockPen).colour = state_.pen;
}

void RecordingCanvas::setTextColour(Rgb colour) {
  state_.textColour = colour;
  record(CanvasOp::SetTextColour).colour = colour;
}

void RecordingCanvas::setBackgroundColour(Rgb colour) {
  state_.background = colour;
  record(CanvasOp::SetBackgroundColour).colour = colour;
}

void RecordingCanvas::selectFont(const FontSpec& font) {
  state_.font = font;
  record(CanvasOp::SelectFont);
}

void RecordingCanvas::moveTo(int32_t x, int32_t y) {
  state_.position = {x, y};
  record(CanvasOp::MoveTo).to = {x, y};
}

void RecordingCanvas::lineTo(int32_t x, int32_t y) {
  // The start is read before the position moves on. moveTo(0, 0), lineTo(5, 0), lineTo(5, 9) thus
  // records (0, 0) to (5, 0), then (5, 0) to (5, 9).
  const Point from = state_.position;
  state_.position = {x, y};
  CanvasCall& call = record(CanvasOp::LineTo);
  call.from = from;
  call.to = {x, y};
}

void RecordingCanvas::setPixel(int32_t x, int32_t y, Rgb colour) {
  CanvasCall& call = record(CanvasOp::SetPixel);
  call.to = {x, y};
  call.colour = colour;
}

void RecordingCanvas::fillSolidRect(const Rect& rect, Rgb colour) {
  CanvasCall& call = record(CanvasOp::FillSolidRect);
  call.colour = colour;
  call.rect = rect;
}

void RecordingCanvas::textOut(int32_t x, int32_t y, std::string_view text) {
  CanvasCall& call = record(CanvasOp::TextOut);
  call.to = {x, y};
  call.text = std::string(text);
}

Size RecordingCanvas::textExtent(std::string_view text) {
  record(CanvasOp::TextExtent).text = std::string(text);
  return metric_(text, state_.font);
}

void RecordingCanvas::save() {
  saved_.push_back(state_);
  record(CanvasOp::Save);
}

void RecordingCanvas::restore() {
  if (!saved_.empty()) {
    state_ = saved_.back();
    saved_.pop_back();
  }
  // Recorded even when nothing was saved, so a test can find unbalanced calls by comparing the
  // counts of Save and Restore.
  record(CanvasOp::Restore);
}

void RecordingCanvas::setMapping(const Mapping& mapping) {
  state_.mapping = mapping;
  record(CanvasOp::SetMapping);
}

std::vector<LineCall> RecordingCanvas::lines() const {
  std::vector<LineCall> out;
  for (const CanvasCall& c : calls_)
    if (c.op == CanvasOp::LineTo) out.push_back({c.from, c.to, c.state.pen});
  return out;
}

std::vector<TextCall> RecordingCanvas::texts() const {
  std::vector<TextCall> out;
  for (const CanvasCall& c : calls_)
    if (c.op == CanvasOp::TextOut) out.push_back({c.to, c.text, c.state.textColour, c.state.font});
  return out;
}

std::vector<PixelCall> RecordingCanvas::pixels() const {
  std::vector<PixelCall> out;
  for (const CanvasCall& c : calls_)
    if (c.op == CanvasOp::SetPixel) out.push_back({c.to, c.colour});
  return out;
}

std::vector<RectCall> RecordingCanvas::rects() const {
  std::vector<RectCall> out;
  for (const CanvasCall& c : calls_)
    if (c.op == CanvasOp::FillSolidRect) out.push_back({c.rect, c.colour, c.state.mapping});
  return out;
}

std::vector<LineCall> RecordingCanvas::linesWithPen(Rgb pen) const {
  std::vector<LineCall> out;
  for (const LineCall& l : lines())
    if (l.pen == pen) out.push_back(l);
  return out;
}

std::size_t RecordingCanvas::count(CanvasOp op) const {
  return static_cast<std::size_t>(std::count_if(calls_.begin(), calls_.end(),
                                                [op](const CanvasCall& c) { return c.op == op; }));
}

}  // namespace vq::platform::testing
