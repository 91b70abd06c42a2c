/*
 * Handles the scale menus and commands for all graphical views with one set of functions. Member
 * pointers select the GraphRecord fields of a view, and three flags hold its special rules. An
 * identifier goes from command() through scaleCommandOf() to apply(), which changes the graph and
 * says whether to redraw.
 */
#include "displays/ViewScale.h"

#include <array>
#include <cmath>

#include "displays/NewestSlot.h"

namespace vq {

// With the flag clear, a scale chosen by the user survives.
void ViewScale::follow(GraphRecord& graph) const {
  if (graph.*automatic) graph.*scale = graph.autoScale;
}

MenuItem ViewScale::menu(int g, const GraphRecord& graph, const Catalogue& catalogue) const {
  return buildScaleMenu(g, graph, graph.*automatic, catalogue);
}

std::optional<ContextMenu> ViewScale::activeGraphMenus(const Tables& tables,
                                                       const Catalogue& catalogue) const {
  if (tables.ring.count() < 2) return std::nullopt;
  ContextMenu menus;
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = tables.graphs[g];
    if (!graph.slotFree) menus.items.push_back(menu(g, graph, catalogue));
  }
  if (menus.items.empty()) return std::nullopt;
  return menus;
}

// Returning {} leaves `hit` empty, which action() turns into result 0. Free slots are not checked
// here; the list of graphs decides.
ScaleCommandResult ViewScale::command(int id, Tables& tables, std::span<const int> graphs) const {
  if (commandsNeedEntries && tables.ring.count() <= 0) return {};
  for (const int g : graphs) {
    const std::optional<ScaleCommand> chosen = scaleCommandOf(id, g);
    if (!chosen) continue;
    const float newest = tables.ring.slot(newestSlot(tables.ring)).graphValue[g];
    return {ScaleCommandHit{g, *chosen}, apply(*chosen, tables.graphs[g], newest)};
  }
  return {};
}

ScaleCommandResult ViewScale::command(int id, Tables& tables) const {
  std::array<int, kGraphCount> active{};
  std::size_t n = 0;
  for (int g = 0; g < kGraphCount; ++g) {
    if (!tables.graphs[g].slotFree) active[n++] = g;
  }
  // The span points into the local array, which outlives this call.
  return command(id, tables, std::span<const int>(active.data(), n));
}

bool ViewScale::apply(ScaleCommand command, GraphRecord& graph, float newestValue) const {
  float& s = graph.*scale;
  bool& automaticFlag = graph.*automatic;
  switch (command) {
    case ScaleCommand::Automatic:
      automaticFlag = true;
      if (automaticTakesAutoScale) s = graph.autoScale;
      return true;
    // Fixed freezes the present scale without changing its value, so a redraw is optional.
    case ScaleCommand::Fixed:
      automaticFlag = false;
      return fixedRedraws;
    case ScaleCommand::Current:
      // With displayCounts 1999, a newest value of -60 gives the ratio 0.03 and the scale 10.
      s = decadeScale(std::fabs(newestValue) / static_cast<float>(graph.displayCounts + 1));
      automaticFlag = false;
      return true;
    case ScaleCommand::Plus:
      // Clearing the flag keeps follow() from overwriting the new scale.
      automaticFlag = false;
      s = s * 10.0f;
      return true;
    case ScaleCommand::Minus:
      automaticFlag = false;
      s = s / 10.0f;
      return true;
  }
  return false;
}

}  // namespace vq
