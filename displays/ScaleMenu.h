#pragma once
// The per-graph scale menu shared by the graphical views (chart, bar graph, pointer meter, X-Y)
// and its command identifiers. Which scale a command acts on, and how, is the view's ViewScale.
// Pure functions and constants; UI thread (the catalogue's current language is read).

#include <cstdint>
#include <optional>
#include <string>

#include "core/Catalogue.h"
#include "core/Tables.h"
#include "displays/ContextMenu.h"

namespace vq {

enum class ScaleCommand { Automatic, Fixed, Current, Plus, Minus };

struct ScaleCommandIds {
  int automatic, fixed, current, plus, minus;
  int of(ScaleCommand command) const;
};

constexpr ScaleCommandIds scaleCommandIds(int graph) {
  return {graph == 0 ? 104 : 3 * graph + 105, 154 + graph, 129 + graph, 3 * graph + 106,
          3 * graph + 107};
}

// Paging commands of the chart view's menu during a playback.
inline constexpr int kReadNextCommand = 162;
inline constexpr int kReadBeforeCommand = 163;
// The chart's "Axes in units" switch.
inline constexpr int kAxesInUnitsCommand = 170;

struct ScaleCommandHit {
  int graph;
  ScaleCommand command;
  bool operator==(const ScaleCommandHit&) const = default;
};

// The command of graph g's row that `id` is, if any.
std::optional<ScaleCommand> scaleCommandOf(int id, int graph);

// "Skalierung Kurve 1 (Rot)": Row::ScalingGraph, the graph number, and the colour name in brackets
// (nothing between the brackets for a colour outside 0..7).
std::string scaleMenuTitle(int graph, const GraphRecord& record, const Catalogue& catalogue);

// The popup item of graph g: automatic (checked when `automatic`), fixed (checked otherwise),
// current, plus, minus.
MenuItem buildScaleMenu(int graph, const GraphRecord& record, bool automatic,
                        const Catalogue& catalogue);

// 1 / 10^(floor(log10 ratio) + 1): the scale that brings a value of ratio * (displayCounts + 1)
// between a tenth and all of displayCounts + 1. A ratio of 0 (or below) gives 1e26.
float decadeScale(float ratio);

}  // namespace vq
