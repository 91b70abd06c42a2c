// The chart view's context menu and its commands.

#include "displays/ChartView.h"
#include "displays/ScaleMenu.h"

namespace vq {

std::optional<ContextMenu> ChartView::contextMenu() const {
  ContextMenu menu;
  if (graphicsMode_.load()) {
    if (!playback_.active()) return std::nullopt;
    menu.items.push_back({catalogue_.text(Row::GraphPlus), kReadNextCommand, false, {}});
    menu.items.push_back({catalogue_.text(Row::GraphMinus), kReadBeforeCommand, false, {}});
    return menu;
  }
  if (playback_.active()) {
    if (playback_.moreToRead())
      menu.items.push_back({catalogue_.text(Row::ReadNext), kReadNextCommand, false, {}});
    if (playback_.canGoBack())
      menu.items.push_back({catalogue_.text(Row::ReadBefore), kReadBeforeCommand, false, {}});
  }
  bool anyGraph = false;
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = tables_.graphs[g];
    if (graph.slotFree) continue;
    menu.items.push_back(buildScaleMenu(g, graph, graph.chartAutoScale, catalogue_));
    anyGraph = true;
  }
  if (!anyGraph || ring_.count() < 2) return std::nullopt;
  return menu;
}

ViewAction ChartView::command(int id) {
  if (id == kReadNextCommand) {
    playback_.readNext();
    return {1, false};
  }
  if (id == kReadBeforeCommand) {
    playback_.readBefore();
    return {1, false};
  }
  const auto hit = findScaleCommand(id, tables_.graphs);
  if (!hit) return {0, false};
  GraphRecord& graph = tables_.graphs[hit->graph];
  const float newest = ring_.slot(newestSlot()).graphValue[hit->graph];
  const bool redraw = applyScaleCommand(hit->command, graph.chartScale, graph.chartAutoScale,
                                        newest, graph.displayCounts);
  // The redraw takes the automatic scale even if no sample came since the last one.
  if (hit->command == ScaleCommand::Automatic) lastScaledPosition_ = -1;
  return {1, redraw};
}

}  // namespace vq
