/*
 * Keeps the X-Y window's menu bar and its view in step with the axis choice. setup creates the
 * view and the bar; command then writes a chosen graph into the shared settings, which the view
 * reads at its next drawing, and returns flags that tell the caller what to refresh or close.
 */
#include "displays/XYDisplayFrame.h"

#include <string>

#include "core/GraphColours.h"

namespace vq {
namespace {

MenuItem command(const char* text, int id, bool checked = false) {
  return MenuItem{text, id, checked, {}};
}

// The X-Y window's File menu, German in both languages.
MenuItem fileMenu() {
  MenuItem file{"Datei", 0, false, {}};
  file.popup = {command("Seitenvorschau", kXyPreviewCommand), command("Drucken", kXyPrintCommand),
                MenuItem{}, command("Ende", kXyQuitCommand)};
  return file;
}

}  // namespace

CXYFDisplay::CXYFDisplay(Tables& tables, AppSettings& settings, const Catalogue& catalogue,
                         platform::MessageBus& bus)
    : tables_(tables), settings_(settings), catalogue_(catalogue), bus_(bus) {}

intptr_t CXYFDisplay::setup(int32_t width, int32_t height) {
  // A second set-up keeps the existing view, so pointers from view() stay valid.
  if (!view_) view_ = std::make_unique<CXYDisplay>(tables_, settings_, catalogue_, bus_);
  buildMenuBar();
  viewResize(width, height);
  return 0;
}

intptr_t CXYFDisplay::viewResize(int32_t /*width*/, int32_t /*height*/) {
  return view_ ? view_->onViewResize() : 0;
}

MenuItem CXYFDisplay::axisPopup(Row titleRow, int (*idOf)(int), int32_t chosen) const {
  MenuItem popup{catalogue_.text(titleRow), 0, false, {}};
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = tables_.graphs[g];
    // Skipping a free slot does not shift the others: text and identifier both come from g, so
    // graph 2 reads as number 3 and has the X identifier 140.
    if (graph.slotFree) continue;
    std::string text = catalogue_.text(Row::GraphWord);  // "Kurve 1 (Rot)"
    text += std::to_string(g + 1);
    text += " (";
    if (const auto name = colourNameRow(graph.colour)) text += catalogue_.text(*name);
    text += ")";
    popup.popup.push_back(MenuItem{std::move(text), idOf(g), g == chosen, {}});
  }
  return popup;
}

void CXYFDisplay::buildMenuBar() {
  menuBar_.items = {fileMenu(), axisPopup(Row::XAxis, &xAxisId, settings_.xyGraphX),
                    axisPopup(Row::YAxis, &yAxisId, settings_.xyGraphY)};
}

CXYFDisplay::FrameAction CXYFDisplay::command(int id) {
  if (id == kXyQuitCommand) return {1, false, false, true};
  for (int g = 0; g < kGraphCount; ++g) {
    const bool x = id == xAxisId(g);
    // The two identifier ranges do not overlap. With 148, g = 2 matches the Y identifier 146 + 2
    // and sets xyGraphY to 2.
    if (!x && id != yAxisId(g)) continue;
    (x ? settings_.xyGraphX : settings_.xyGraphY) = g;
    buildMenuBar();
    return {1, true, true, false};
  }
  return {};
}

bool CXYFDisplay::handlesCommand(int id) const {
  return id >= xAxisId(0) && id <= yAxisId(kGraphCount - 1);
}

}  // namespace vq
