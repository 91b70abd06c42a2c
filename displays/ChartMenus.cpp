// The chart view's context menu and its commands.

#include "displays/ChartView.h"
#include "displays/ViewScale.h"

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
  // Without the scale menus the paging items are not shown either.
  const std::optional<ContextMenu> scales = kChartScale.activeGraphMenus(tables_, catalogue_);
  if (!scales) return std::nullopt;
  menu.items.insert(menu.items.end(), scales->items.begin(), scales->items.end());
  const bool german = catalogue_.language() == Language::German;
  menu.items.push_back({german ? "Achsen in Einheiten" : "Axes in units",
                        kAxesInUnitsCommand,
                        settings_.axesInUnits,
                        {}});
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
  if (id == kAxesInUnitsCommand) {
    settings_.axesInUnits = !settings_.axesInUnits;
    return {1, true};
  }
  const ScaleCommandResult scale = kChartScale.command(id, tables_);
  // The redraw takes the automatic scale even if no sample came since the last one.
  if (scale.hit && scale.hit->command == ScaleCommand::Automatic) lastScaledPosition_ = -1;
  return scale.action();
}

}  // namespace vq
