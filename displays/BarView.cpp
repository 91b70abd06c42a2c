#include "displays/BarView.h"

#include <algorithm>
#include <cmath>

#include "core/FormatValue.h"
#include "core/TextSizeTable.h"
#include "displays/CanvasColour.h"
#include "displays/FontFit.h"
#include "displays/NewestSlot.h"
#include "displays/ViewScale.h"
#include "platform/NumberFormat.h"

namespace vq {
namespace {

constexpr platform::Rgb kWhite{255, 255, 255};

platform::Rect normalised(const platform::Rect& r) {
  return {std::min(r.left, r.right), r.top, std::max(r.left, r.right), r.bottom};
}

bool validInNewest(const Tables& tables, int g, int32_t newest) {
  return !tables.graphs[g].slotFree && tables.ring.slot(newest).graphValid[g];
}

}  // namespace

BARView::BARView(Tables& tables, const Catalogue& catalogue)
    : tables_(tables), catalogue_(catalogue) {}

ViewAction BARView::onSize(int32_t cx, int32_t cy) {
  storedWidth_ = cx;
  storedHeight_ = cy;
  sizeChanged_ = true;
  return {1, true};
}

BARView::Layout BARView::beginLayout(platform::Canvas& canvas,
                                     const platform::Rect& /*client*/) const {
  canvas.selectFont(kDefaultFont);
  Layout layout;
  layout.newest = newestSlot(tables_.ring);
  for (int g = 0; g < kGraphCount; ++g) {
    if (validInNewest(tables_, g, layout.newest)) ++layout.validCount;
  }
  layout.fullScale = tables_.uses4000Counts ? 4000.0 : 2000.0;
  layout.marks = tables_.uses4000Counts ? 9 : 5;
  return layout;
}

void BARView::finishLayout(platform::Canvas& canvas, const platform::Rect& client, Layout& layout) {
  if (sizeChanged_) {
    sizeChanged_ = false;
    const int32_t rows = layout.validCount + 1;
    barFontHeight_ = largestFittingHeight([&](int h) {
      const TextSize size = textSize(h);
      return storedHeight_ / size.lineHeight > rows && 4 * size.textWidth < storedWidth_;
    });
    barFont_ = platform::FontSpec{barFontHeight_, 400};
  }
  if (barFont_) canvas.selectFont(*barFont_);

  const TextSize size = textSize(barFontHeight_);
  layout.textWidth = size.textWidth;
  // The scale ends half its last label short of the right edge, so that this label stands whole
  // and centred under its mark as the others do.
  const int32_t span =
      client.right - scaleLabel(canvas, (layout.marks - 1) / 2).size.cx / 2 - layout.textWidth;
  // The label line is as high as the table reckons, or as the real font where that is taller,
  // so that the labels end inside the window.
  layout.bottomY = client.bottom - std::max<int32_t>(size.lineHeight, canvas.textExtent("0").cy);
  layout.clientRight = client.right;
  layout.pixelsPerCount = span / (2.0 * layout.fullScale);
  layout.zeroX = span / 2 + layout.textWidth;
  layout.markSpacing = static_cast<double>(span) / (layout.marks - 1);
  layout.rowHeight = (layout.bottomY - client.top) / (3 * layout.validCount + 1);
}

BARView::ScaleLabel BARView::scaleLabel(platform::Canvas& canvas, int32_t value) const {
  ScaleLabel label;
  const int len = platform::formatText(label.text, sizeof label.text, catalogue_.language(),
                                       "%4.1f", static_cast<double>(value));
  label.size =
      canvas.textExtent(std::string_view(label.text, static_cast<std::size_t>(std::max(len, 0))));
  return label;
}

void BARView::drawScale(platform::Canvas& canvas, const Layout& layout) {
  for (int32_t i = 0; i < layout.marks; ++i) {
    const int32_t x = layout.textWidth + platform::ftol(i * layout.markSpacing);
    canvas.moveTo(x, 0);
    canvas.lineTo(x, layout.bottomY);
    const ScaleLabel label = scaleLabel(canvas, i - (layout.marks - 1) / 2);
    const int32_t width = label.size.cx;
    // Centred under its mark, and inside the window however narrow it is.
    canvas.textOut(std::clamp(x - width / 2, 0, std::max(layout.clientRight - width, 0)),
                   layout.bottomY, label.text);
  }
}

void BARView::drawBars(platform::Canvas& canvas, const Layout& layout) {
  const Language lang = catalogue_.language();
  const SampleRecord& newest = tables_.ring.slot(layout.newest);
  const int32_t r = layout.rowHeight;
  int32_t k = 0;
  for (int g = 0; g < kGraphCount; ++g) {
    if (!validInNewest(tables_, g, layout.newest)) continue;
    const GraphRecord& graph = tables_.graphs[g];
    const float v = newest.graphValue[g];
    double u = static_cast<double>(v) * graph.barScale / graph.displayCounts * layout.fullScale;
    if (u > layout.fullScale) u = layout.fullScale;
    if (std::isnan(u)) u = 0;  // a NaN (from a graph's correction) has no length to show
    // Left of the scale the bar runs on out of view, but it must stay a rectangle in int range
    // (-inf or a huge negative value): anything left of the client is out of view alike.
    const double end = std::max(u * layout.pixelsPerCount + layout.zeroX, -2.0 * layout.zeroX);

    const int32_t top = 3 * k * r + r;
    const int32_t bottom = 3 * k * r + 3 * r;
    barRect_[g] = {platform::ftol(end), top, layout.zeroX, bottom};

    const auto colour = graphColour(graph.colour);
    if (colour) canvas.setTextColour(toCanvas(*colour));
    char text[kValueTextSize];
    const int len = formatValue(text, sizeof text, v, graph, lang);
    canvas.textOut(0, top, std::string_view(text, static_cast<std::size_t>(len)));
    canvas.setTextColour(kCanvasBlack);

    // A graph without a colour gets no bar.
    if (colour) canvas.fillSolidRect(normalised(barRect_[g]), toCanvas(*colour));
    canvas.setTextColour(kCanvasBlack);
    canvas.setBackgroundColour(kWhite);
    ++k;
  }
}

void BARView::draw(platform::Canvas& canvas, const platform::Rect& client) {
  Layout layout = beginLayout(canvas, client);
  finishLayout(canvas, client, layout);
  drawScale(canvas, layout);
  drawBars(canvas, layout);
}

ViewAction BARView::onViewUpdate(platform::Canvas& canvas, const platform::Rect& client) {
  Layout layout = beginLayout(canvas, client);
  if (layout.validCount == 0) return {1, false};
  finishLayout(canvas, client, layout);
  for (int g = 0; g < kGraphCount; ++g) {
    if (validInNewest(tables_, g, layout.newest)) {
      canvas.fillSolidRect(normalised(barRect_[g]), kWhite);
    }
  }
  drawScale(canvas, layout);
  drawBars(canvas, layout);
  return {1, false};
}

std::optional<ContextMenu> BARView::contextMenu() const {
  return kBarScale.activeGraphMenus(tables_, catalogue_);
}

ViewAction BARView::command(int id) { return kBarScale.command(id, tables_).action(); }

}  // namespace vq
