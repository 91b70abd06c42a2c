/*
 * Draws the graphs' newest values as needles from one centre, in logical units that the mapping
 * stretches over the client area. onSize() picks the scale's density and font, and both drawing
 * paths call prepare() first. onViewUpdate() reads the ring and stores each needle's tip and
 * value; draw() only repeats what is stored there. The stored tips are also what the next update
 * whites out, so they must stay exactly as drawn.
 */
#include "displays/PointerView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/FormatValue.h"
#include "displays/CanvasColour.h"
#include "displays/NewestSlot.h"
#include "displays/ViewScale.h"
#include "platform/NumberFormat.h"

namespace vq {
namespace {

constexpr double kPi = 3.141592654;
constexpr int32_t kMarkInner = 850;
constexpr int32_t kMarkOuter = 900;

// The point at radius r on the dial, left or right of the vertical through the centre.
platform::Point dialPoint(double r, double sine, double cosine, bool right) {
  // sine is never negative here; the side comes from `right` alone.
  const double dx = r * sine;
  return {platform::ftol(right ? CZeiger::kCentre.x + dx : CZeiger::kCentre.x - dx),
          platform::ftol(CZeiger::kCentre.y - r * cosine)};
}

}  // namespace

CZeiger::CZeiger(Tables& tables, const Catalogue& catalogue)
    : tables_(tables), catalogue_(catalogue) {
  fillTables();
}

// Index k + divisions_ runs from 0 to 2 * divisions_, at most 32, the last element of the tables.
// Both sides store the sine of the absolute angle: with 2 divisions the angles are 45, 22.5, 0,
// 22.5 and 45 degrees. Readers use the same offset, so the tables must be refilled whenever
// divisions_ changes.
void CZeiger::fillTables() {
  for (int k = -divisions_; k <= divisions_; ++k) {
    const double theta = static_cast<double>(std::abs(k)) / divisions_ * kPi / 4;
    sinTable_[k + divisions_] = static_cast<float>(std::sin(theta));
    cosTable_[k + divisions_] = static_cast<float>(std::cos(theta));
  }
}

ViewAction CZeiger::onSize(int32_t cx, int32_t cy) {
  clientWidth_ = cx;
  clientHeight_ = cy;
  // A fiftieth of the diagonal, computed in double so that the squares cannot overflow. 800 by 600
  // gives 20, hence 16 divisions and font height 20; 400 by 300 gives 10, hence 4 divisions and
  // height 50.
  const int32_t d =
      platform::ftol(std::sqrt(static_cast<double>(cx) * cx + static_cast<double>(cy) * cy) / 50.0);
  divisions_ = d > 17 ? 16 : d > 11 ? 8 : d > 5 ? 4 : 2;
  fillTables();
  dialFontHeight_ = d > 17 ? 20 : d > 14 ? 30 : d > 10 ? 40 : d > 5 ? 50 : d > 3 ? 60 : 80;
  font_ = platform::FontSpec{dialFontHeight_, 400};
  return {1, true};
}

void CZeiger::prepare(platform::Canvas& canvas, const platform::Rect& client) {
  canvas.selectFont(font_);
  platform::Mapping mapping;
  mapping.mode = platform::MapMode::Anisotropic;
  mapping.windowExtent = kWindowExtent;
  mapping.viewportExtent = {client.right, client.bottom};
  mapping.viewportOrigin = {0, 0};
  canvas.setMapping(mapping);
}

void CZeiger::drawScale(platform::Canvas& canvas) {
  const Language lang = catalogue_.language();
  const float s = static_cast<float>(scaleMaximum());
  for (int k = -divisions_; k <= divisions_; ++k) {
    const double sine = sinTable_[k + divisions_];
    const double cosine = cosTable_[k + divisions_];
    const bool right = k >= 0;
    const platform::Point inner = dialPoint(kMarkInner, sine, cosine, right);
    const platform::Point outer = dialPoint(kMarkOuter, sine, cosine, right);
    canvas.moveTo(inner.x, inner.y);
    canvas.lineTo(outer.x, outer.y);
    // The label follows from k, not from the angle: with a maximum of 2 and 4 divisions, k = -2 is
    // marked -1.0.
    const float mark = static_cast<float>(k) / static_cast<float>(divisions_) * s;
    char label[16];
    const int len =
        platform::formatText(label, sizeof label, lang, "%4.1f", static_cast<double>(mark));
    // Centred over its mark, so that the labels beside the zero mark keep clear of it, and kept
    // inside the dial's window, where the end labels would run off its edges.
    const std::string_view text(label, static_cast<std::size_t>(len));
    const platform::Size size = canvas.textExtent(text);
    // The right end mark lies at x = 1286, so a label 100 wide would start at 1236 and is moved to
    // 1200. The inner max keeps the upper bound from falling below 0 for an oversized text, which
    // std::clamp does not allow.
    const int32_t x = std::clamp(outer.x - size.cx / 2, 0, std::max(kWindowExtent.cx - size.cx, 0));
    const int32_t y = std::clamp(outer.y - 20, 0, std::max(kWindowExtent.cy - size.cy, 0));
    canvas.textOut(x, y, text);
  }
}

platform::Point CZeiger::needleTip(float value, const GraphRecord& graph) const {
  // A displayCounts of 0 makes n infinite or NaN; the test below stops both at the end.
  double n = std::fabs(static_cast<double>(value)) * graph.pointerScale / graph.displayCounts;
  // Written so that a NaN value (a graph's correction may give one) stops at the end as well.
  if (!(n <= scaleMaximum())) n = scaleMaximum();
  const double phi = n * kPi / 4.0;
  return dialPoint(kNeedleRadius, std::sin(phi), std::cos(phi), value > 0);
}

void CZeiger::selectGraphPen(platform::Canvas& canvas, const GraphRecord& graph) {
  // Without a colour the pen in use stays.
  if (const auto colour = graphColour(graph.colour)) canvas.selectPen(toCanvas(*colour));
}

int32_t CZeiger::drawValueText(platform::Canvas& canvas, int32_t x, int g, float value) {
  const GraphRecord& graph = tables_.graphs[g];
  if (const auto colour = graphColour(graph.colour)) canvas.setTextColour(toCanvas(*colour));
  char text[kValueTextSize];
  const int len = formatValue(text, sizeof text, value, graph, catalogue_.language());
  const std::string_view view(text, static_cast<std::size_t>(len));
  // Fonts above 50 move the text up so that its height still ends at 1000: height 80 starts at
  // 920.
  canvas.textOut(x, dialFontHeight_ > 50 ? 1000 - dialFontHeight_ : 950, view);
  // The scale labels set no colour of their own, so black is restored for them.
  canvas.setTextColour(kCanvasBlack);
  return x + canvas.textExtent(view).cx;
}

// Ring and scales are not read again here: a changed pointerScale moves a needle only at the next
// onViewUpdate().
void CZeiger::draw(platform::Canvas& canvas, const platform::Rect& client) {
  prepare(canvas, client);
  canvas.selectStockPen(platform::StockPen::Black);
  anyNeedle_ = false;
  drawScale(canvas);
  int32_t x = 0;
  for (int g = 0; g < kGraphCount; ++g) {
    const Needle& needle = needles_[g];
    // A skipped graph takes no room, so the value texts close up from the left.
    if (!needle.drawn) continue;
    anyNeedle_ = true;
    selectGraphPen(canvas, tables_.graphs[g]);
    canvas.moveTo(kCentre.x, kCentre.y);
    canvas.lineTo(needle.tip.x, needle.tip.y);
    x = drawValueText(canvas, x, g, needle.value);
  }
  if (!anyNeedle_) {
    canvas.selectStockPen(platform::StockPen::Black);
    canvas.moveTo(kCentre.x, kCentre.y);
    canvas.lineTo(kCentre.x, kCentre.y - kNeedleRadius);
  }
}

ViewAction CZeiger::onViewUpdate(platform::Canvas& canvas, const platform::Rect& client) {
  prepare(canvas, client);
  const int32_t newest = newestSlot(tables_.ring);

  canvas.selectStockPen(platform::StockPen::White);
  // Erasing must come before the loop below overwrites the tips. Clearing `drawn` also drops the
  // needle of a graph that has since been freed or has no valid value in the newest sample.
  for (Needle& needle : needles_) {
    if (!needle.drawn) continue;
    canvas.moveTo(kCentre.x, kCentre.y);
    canvas.lineTo(needle.tip.x, needle.tip.y);
    needle.drawn = false;
  }
  // anyNeedle_ is set by draw() alone and tells whether that drawing ended with the upright zero
  // needle, which then has to be whited out too.
  if (!anyNeedle_) {
    canvas.moveTo(kCentre.x, kCentre.y);
    canvas.lineTo(kCentre.x, kCentre.y - kNeedleRadius);
  }

  canvas.selectStockPen(platform::StockPen::Black);
  // Needles reach radius 900 and so cross the marks at 850 to 900; the scale is drawn again to
  // mend what the white lines wiped.
  drawScale(canvas);

  const SampleRecord& sample = tables_.ring.slot(newest);
  int32_t x = 0;
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = tables_.graphs[g];
    if (graph.slotFree || !sample.graphValid[g]) continue;
    selectGraphPen(canvas, graph);
    Needle& needle = needles_[g];
    needle.value = sample.graphValue[g];
    needle.tip = needleTip(needle.value, graph);
    needle.drawn = true;
    canvas.moveTo(kCentre.x, kCentre.y);
    canvas.lineTo(needle.tip.x, needle.tip.y);
    x = drawValueText(canvas, x, g, needle.value);
  }
  // The image is already up to date, so no full redraw is asked for.
  return {1, false};
}

std::optional<ContextMenu> CZeiger::contextMenu() const {
  return kPointerScale.activeGraphMenus(tables_, catalogue_);
}

ViewAction CZeiger::command(int id) { return kPointerScale.command(id, tables_).action(); }

}  // namespace vq
