/*
 * Plots ring entries as crosses, one graph's value across and another's upwards. layOut turns a
 * size into the geometry in layout_ and the font in font_, and has to run before drawing, since
 * points, grid and legend take their positions from it. A full drawing goes over every slot, while
 * an update adds the newest cross to the existing image. Both place points through convToPoint,
 * which can make the chart view change the scales in the shared tables; its rescaled flag then
 * travels back as a redraw request.
 */
#include "displays/XYDisplay.h"

#include <cstdint>

#include "core/FormatValue.h"
#include "core/TextSizeTable.h"
#include "displays/CanvasColour.h"
#include "displays/FontFit.h"
#include "displays/NewestSlot.h"
#include "displays/ViewScale.h"
#include "displays/WindowId.h"
#include "platform/NumberFormat.h"

namespace vq {
namespace {

constexpr const char* kNoValue = "              ";  // 14 blanks in place of an invalid value

// Grid steps of an axis graph: a step per 500 counts, a tenth of that above ten steps (2000
// counts give 4, 4000 give 8, 20000 give 4). A graph without counts gets one step, not a
// division by zero.
int32_t gridSteps(const GraphRecord& graph) {
  int32_t n = graph.sourceCounts / 500;
  if (n > 10) n /= 10;
  return n < 1 ? 1 : n;
}

// The returned view points into buffer, so it must be used before the next call writes there;
// drawGrid reuses one buffer for its labels.
std::string_view label(char* buffer, std::size_t size, Language lang, int32_t value) {
  const int len = platform::formatText(buffer, size, lang, "%4.1f", static_cast<double>(value));
  return {buffer, static_cast<std::size_t>(len)};
}

void setGraphTextColour(platform::Canvas& canvas, const GraphRecord& graph) {
  if (const auto colour = graphColour(graph.colour)) canvas.setTextColour(toCanvas(*colour));
}

}  // namespace

CXYDisplay::CXYDisplay(Tables& tables, const AppSettings& settings, const Catalogue& catalogue,
                       platform::MessageBus& bus)
    : tables_(tables), settings_(settings), catalogue_(catalogue), bus_(bus) {}

intptr_t CXYDisplay::onViewResize() {
  documentTitle_ = kDocumentTitle;
  return 1;
}

ViewAction CXYDisplay::onSize(int32_t cx, int32_t cy) {
  layOut(cx, cy);
  return {1, true};
}

// A client area of 801 by 601 gives right 800, bottom 600, plotBottom 540, halfHeight 270 and
// labelY 570. The font is chosen before the margin because the margin is a share of that font's
// text width, and halfWidth in turn needs the margin.
void CXYDisplay::layOut(int32_t cx, int32_t cy) {
  XYLayout l;
  l.right = cx - 1;
  l.bottom = cy - 1;
  l.plotBottom = l.bottom * 9 / 10;
  l.halfHeight = l.plotBottom / 2;
  l.labelY = l.bottom * 19 / 20;
  const int32_t lineLimit = l.bottom / 20;
  l.fontHeight = largestFittingHeight([&](int h) { return textSize(h).lineHeight < lineLimit; });
  font_ = platform::FontSpec{l.fontHeight, 400};
  l.margin = 4 * textSize(l.fontHeight).textWidth / 10;
  l.halfWidth = (l.right - l.margin) / 2;
  layout_ = l;
}

void CXYDisplay::sendAutoScale() { bus_.send(WindowId::ChartView, platform::msg::Autoscale{}); }

CXYDisplay::PlotPoint CXYDisplay::convToPoint(int32_t slot) {
  const SampleRecord& sample = tables_.ring.slot(slot);
  const int gx = settings_.xyGraphX;
  const int gy = settings_.xyGraphY;
  if (sample.kind == entry::Empty || sample.kind == entry::Marker) return {};
  if (!sample.graphValid[gx] || !sample.graphValid[gy]) return {};

  const GraphRecord& x = tables_.graphs[gx];
  const GraphRecord& y = tables_.graphs[gy];
  const XYLayout& l = layout_;
  const float kx = static_cast<float>(static_cast<double>(l.halfWidth) / x.displayCounts);
  const float ky = static_cast<float>(static_cast<double>(l.halfHeight) / y.displayCounts);
  // 64 bits: ftol gives the most negative integer for values beyond range.
  int64_t px =
      int64_t{platform::ftol(static_cast<double>(sample.graphValue[gx]) * x.xyScale * kx)} +
      l.margin + l.halfWidth;
  // Pixel rows grow downwards, so the value is subtracted from the centre. With halfHeight 270,
  // displayCounts 2160 and xyScale 1 the factor is 0.125, and a value of 1000 gives 270 - 125 =
  // 145.
  int64_t py = l.halfHeight -
               int64_t{platform::ftol(static_cast<double>(sample.graphValue[gy]) * y.xyScale * ky)};

  bool overY = false;
  bool overX = false;
  // A point exactly on an edge is moved one pixel inside but does not count as beyond the plot.
  // With plotBottom 540, a py of 540 becomes 539 without setting overY, while 541 sets it.
  if (py >= l.plotBottom) {
    overY = py > l.plotBottom;
    py = l.plotBottom - 1;
  }
  if (py < 1) {
    overY = overY || py < 0;
    py = 1;
  }
  if (px <= l.margin) {
    overX = px < l.margin;
    px = l.margin + 1;
  }
  if (px >= l.right) {
    overX = overX || px > l.right;
    px = l.right - 1;
  }

  // x and y refer to the shared records, so after the message they show what the chart view wrote,
  // and the copies taken before it reveal a change. The pixel position was computed with the old
  // scales, hence no point is returned then.
  if ((overY && y.xyAutoScale) || (overX && x.xyAutoScale)) {
    const float scaleX = x.xyScale;
    const float scaleY = y.xyScale;
    sendAutoScale();
    if (x.xyScale != scaleX || y.xyScale != scaleY) return {std::nullopt, true};
  }
  return {platform::Point{static_cast<int32_t>(px), static_cast<int32_t>(py)}, false};
}

void CXYDisplay::drawCross(platform::Canvas& canvas, platform::Point at) {
  canvas.moveTo(at.x - 1, at.y - 1);
  canvas.lineTo(at.x + 2, at.y + 2);
  canvas.moveTo(at.x + 1, at.y - 1);
  canvas.lineTo(at.x - 2, at.y + 2);
}

void CXYDisplay::drawGrid(platform::Canvas& canvas) {
  const Language lang = catalogue_.language();
  const XYLayout& l = layout_;
  const int32_t nx = gridSteps(tables_.graphs[settings_.xyGraphX]);
  const int32_t ny = gridSteps(tables_.graphs[settings_.xyGraphY]);
  char buffer[16];

  // Positions are scaled from i / nx, so the last line falls exactly on the right edge. With
  // margin 40, right 840 and four steps the lines stand at 40, 240, 440, 640 and 840, labelled -2
  // to 2.
  for (int32_t i = 0; i <= nx; ++i) {
    const int32_t x = l.margin + platform::ftol(static_cast<double>(i) / nx * (l.right - l.margin));
    canvas.moveTo(x, 0);
    canvas.lineTo(x, l.plotBottom);
    int32_t lx = x - l.margin / 2;
    // The outer labels are shifted inwards: with margin 40 the first starts at 30 instead of 20,
    // and the last starts 40 pixels left of the edge instead of 20.
    if (i == 0) lx += l.margin / 4;
    if (i == nx) lx -= l.margin / 2;
    canvas.textOut(lx, l.plotBottom, label(buffer, sizeof buffer, lang, i - nx / 2));
  }
  for (int32_t j = 0; j <= ny; ++j) {
    const int32_t y = platform::ftol(static_cast<double>(j) / ny * l.plotBottom);
    canvas.moveTo(l.margin, y);
    canvas.lineTo(l.right, y);
    int32_t ly = y - l.bottom / 40;
    if (j == 0) ly += l.bottom / 40;
    if (j == ny) ly -= l.bottom / 80;
    canvas.textOut(0, ly, label(buffer, sizeof buffer, lang, ny / 2 - j));
  }
}

void CXYDisplay::drawLegend(platform::Canvas& canvas, int32_t slot) {
  const Language lang = catalogue_.language();
  const SampleRecord& sample = tables_.ring.slot(slot);
  const int axes[2] = {settings_.xyGraphX, settings_.xyGraphY};
  int32_t x = 0;
  for (int a = 0; a < 2; ++a) {
    const int g = axes[a];
    const GraphRecord& graph = tables_.graphs[g];
    std::string text = catalogue_.text(a == 0 ? Row::XAxis : Row::YAxis);
    text += " = ";
    if (sample.graphValid[g]) {
      char value[kValueTextSize];
      text.append(value, static_cast<std::size_t>(
                             formatValue(value, sizeof value, sample.graphValue[g], graph, lang)));
    } else {
      text += kNoValue;
    }
    if (a == 0) text += "   ";
    setGraphTextColour(canvas, graph);
    canvas.textOut(x, layout_.labelY, text);
    x += canvas.textExtent(text).cx;
  }
  canvas.setTextColour(kCanvasBlack);
  const int32_t blankWidth = canvas.textExtent("  ").cx;
  // A width of zero would keep the loop below from ever reaching the right edge.
  if (blankWidth <= 0) return;
  // An update writes the legend over the old one without clearing the image, so blanks follow the
  // text up to the right edge.
  for (; x < layout_.right; x += blankWidth) canvas.textOut(x, layout_.labelY, "  ");
}

ViewAction CXYDisplay::draw(platform::Canvas& canvas) {
  if (font_) canvas.selectFont(*font_);
  // The crosses and grid lines use the surface's default pen.
  canvas.selectStockPen(platform::StockPen::Black);
  sendAutoScale();
  drawGrid(canvas);

  bool rescaled = false;
  const int32_t count = tables_.ring.count();
  for (int32_t slot = 0; slot < count; ++slot) {
    const PlotPoint p = convToPoint(slot);
    // If a point changes the scales midway, the crosses drawn before it used the old ones; the
    // flag asks for a complete redraw.
    rescaled = rescaled || p.rescaled;
    if (p.point) drawCross(canvas, *p.point);
  }
  if (count > 2) drawLegend(canvas, newestSlot(tables_.ring));
  return {1, rescaled};
}

ViewAction CXYDisplay::onViewUpdate(platform::Canvas& canvas, const platform::Message& update) {
  if (std::holds_alternative<platform::msg::Redraw>(update)) return {1, true};
  if (font_) canvas.selectFont(*font_);
  canvas.selectStockPen(platform::StockPen::Black);
  const int32_t newest = newestSlot(tables_.ring);
  const PlotPoint p = convToPoint(newest);
  if (p.point) {
    drawCross(canvas, *p.point);
    drawLegend(canvas, newest);
  }
  return {1, p.rescaled};
}

ContextMenu CXYDisplay::contextMenu() const {
  ContextMenu menu;
  const int axes[2] = {settings_.xyGraphX, settings_.xyGraphY};
  for (int a = 0; a < 2; ++a) {
    MenuItem popup = kXyScale.menu(axes[a], tables_.graphs[axes[a]], catalogue_);
    popup.text = catalogue_.text(a == 0 ? Row::XAxis : Row::YAxis);
    menu.items.push_back(std::move(popup));
  }
  return menu;
}

ViewAction CXYDisplay::command(int id) {
  const int axes[2] = {settings_.xyGraphX, settings_.xyGraphY};
  return kXyScale.command(id, tables_, axes).action();
}

CXYDisplay::PrintRequest CXYDisplay::printRequest(int id) {
  if (id == kXyPrintCommand || id == kPrintCommand) return PrintRequest::Print;
  if (id == kXyPreviewCommand) return PrintRequest::Preview;
  return PrintRequest::None;
}

ViewAction CXYDisplay::print(platform::Canvas& canvas, const platform::Rect& page) {
  if (layout_.right <= 0 || layout_.bottom <= 0) {
    // Never laid out (or a one-pixel window): there is no picture to scale, take the page.
    layOut(page.right, page.bottom);
  } else {
    // The smaller ratio is used for both directions, so the picture fits the page with its
    // proportions kept. A layout of 800 by 600 on a page of 2400 by 3000 has ratios 3 and 5, so it
    // is laid out as 2400 by 1800.
    const double rx = static_cast<double>(page.right) / layout_.right;
    const double ry = static_cast<double>(page.bottom) / layout_.bottom;
    if (rx < ry) {
      layOut(page.right, platform::ftol(layout_.bottom * rx));
    } else {
      layOut(platform::ftol(layout_.right * ry), page.bottom);
    }
  }
  return draw(canvas);
}

}  // namespace vq
