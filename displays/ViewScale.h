#pragma once
// One view's scale of every graph: the GraphRecord fields that hold it, the scale menus built from
// its automatic flag, the handler of their commands, and the step by which it follows the chart's
// autoScale(). The chart, X-Y, bar-graph and pointer-meter views each have their constant below;
// they differ in the fields and in three rules of the commands.
//
// Plain constants and functions. UI thread: the graphs are written without locks.

#include <optional>
#include <span>
#include <vector>

#include "core/Catalogue.h"
#include "core/Tables.h"
#include "displays/ContextMenu.h"
#include "displays/ScaleMenu.h"
#include "displays/ViewAction.h"

namespace vq {

struct ScaleCommandResult {
  std::optional<ScaleCommandHit> hit;  // nothing: not a scale command that the view takes
  bool redraw = false;
  // Result 1 and the redraw for a command taken; result 0 leaves any other to the window.
  ViewAction action() const { return {hit ? 1 : 0, redraw}; }
};

struct ViewScale {
  float GraphRecord::*scale;
  bool GraphRecord::*automatic;
  // "Automatic" copies autoScale into the scale at once; otherwise the chart's next autoScale()
  // does.
  bool automaticTakesAutoScale;
  // "Fixed" redraws the view as the other commands do.
  bool fixedRedraws;
  // Commands are taken only while the ring holds entries.
  bool commandsNeedEntries;

  float scaleOf(const GraphRecord& graph) const { return graph.*scale; }
  bool isAutomatic(const GraphRecord& graph) const { return graph.*automatic; }

  // The last step of the chart's autoScale() for this view: the scale takes autoScale while the
  // flag is set.
  void follow(GraphRecord& graph) const;

  // Graph g's scale menu, checked at "automatic" or "fixed" by this view's flag.
  MenuItem menu(int g, const GraphRecord& graph, const Catalogue& catalogue) const;
  // The scale menus of every active graph in slot order; nothing without an active graph or with
  // fewer than two ring entries.
  std::optional<ContextMenu> activeGraphMenus(const Tables& tables,
                                              const Catalogue& catalogue) const;

  // A command of the first of `graphs` whose identifiers hold `id`, applied to that graph's scale
  // (Current from its value in the newest ring slot).
  ScaleCommandResult command(int id, Tables& tables, std::span<const int> graphs) const;
  // The same for the active graphs in slot order.
  ScaleCommandResult command(int id, Tables& tables) const;

 private:
  bool apply(ScaleCommand command, GraphRecord& graph, float newestValue) const;
};

inline constexpr ViewScale kChartScale{.scale = &GraphRecord::chartScale,
                                       .automatic = &GraphRecord::chartAutoScale,
                                       .automaticTakesAutoScale = false,
                                       .fixedRedraws = false,
                                       .commandsNeedEntries = false};
inline constexpr ViewScale kXyScale{.scale = &GraphRecord::xyScale,
                                    .automatic = &GraphRecord::xyAutoScale,
                                    .automaticTakesAutoScale = true,
                                    .fixedRedraws = true,
                                    .commandsNeedEntries = true};
inline constexpr ViewScale kBarScale{.scale = &GraphRecord::barScale,
                                     .automatic = &GraphRecord::barAutoScale,
                                     .automaticTakesAutoScale = true,
                                     .fixedRedraws = false,
                                     .commandsNeedEntries = true};
inline constexpr ViewScale kPointerScale{.scale = &GraphRecord::pointerScale,
                                         .automatic = &GraphRecord::pointerAutoScale,
                                         .automaticTakesAutoScale = true,
                                         .fixedRedraws = false,
                                         .commandsNeedEntries = true};

inline constexpr ViewScale kViewScales[] = {kChartScale, kXyScale, kBarScale, kPointerScale};

}  // namespace vq
