/*
 * Builds one graph's scale popup and maps a chosen identifier back to its command. Both directions
 * take their numbers from scaleCommandIds(), so menu and handler cannot drift apart. decadeScale()
 * supplies the scale for the "current" command.
 */
#include "displays/ScaleMenu.h"

#include <cmath>

#include "core/GraphColours.h"
#include "platform/NumberFormat.h"

namespace vq {

int ScaleCommandIds::of(ScaleCommand command) const {
  switch (command) {
    case ScaleCommand::Automatic:
      return automatic;
    case ScaleCommand::Fixed:
      return fixed;
    case ScaleCommand::Current:
      return current;
    case ScaleCommand::Plus:
      return plus;
    case ScaleCommand::Minus:
      return minus;
  }
  return 0;
}

// Tests one graph only; the caller tries its graphs in turn. For graph 1 the identifiers are 108,
// 155, 130, 109 and 110, so 109 gives Plus. Graph 7 ends at 128; a graph 8 would collide with
// graph 0's Current at 129.
std::optional<ScaleCommand> scaleCommandOf(int id, int graph) {
  static constexpr ScaleCommand kCommands[] = {ScaleCommand::Automatic, ScaleCommand::Fixed,
                                               ScaleCommand::Current, ScaleCommand::Plus,
                                               ScaleCommand::Minus};
  const ScaleCommandIds ids = scaleCommandIds(graph);
  for (ScaleCommand command : kCommands) {
    if (ids.of(command) == id) return command;
  }
  return std::nullopt;
}

std::string scaleMenuTitle(int graph, const GraphRecord& record, const Catalogue& catalogue) {
  std::string title = catalogue.text(Row::ScalingGraph);
  title += std::to_string(graph + 1);
  title += " (";
  if (const auto name = colourNameRow(record.colour)) title += catalogue.text(*name);
  title += ")";
  return title;
}

MenuItem buildScaleMenu(int graph, const GraphRecord& record, bool automatic,
                        const Catalogue& catalogue) {
  const ScaleCommandIds ids = scaleCommandIds(graph);
  MenuItem menu;
  menu.text = scaleMenuTitle(graph, record, catalogue);
  // The popup item itself keeps identifier 0; only its entries carry commands.
  menu.popup = {
      MenuItem{catalogue.text(Row::Automatic), ids.automatic, automatic, {}},
      MenuItem{catalogue.text(Row::Fixed), ids.fixed, !automatic, {}},
      MenuItem{catalogue.text(Row::ScaleCurrent), ids.current, false, {}},
      MenuItem{catalogue.text(Row::ScalePlus), ids.plus, false, {}},
      MenuItem{catalogue.text(Row::ScaleMinus), ids.minus, false, {}},
  };
  return menu;
}

float decadeScale(float ratio) {
  // log10 of 0 is -inf; ftol turns that into the most negative integer and pow10f gives 1e-26.
  const int32_t e = platform::ftol(std::floor(std::log10(static_cast<double>(ratio))));
  // A ratio of 0.03 gives e = -2 and a scale of 10, which lifts it to 0.3. INT32_MIN is passed on
  // unchanged as the mark of a ratio without a logarithm.
  return 1.0f / pow10f(e == INT32_MIN ? e : e + 1);
}

}  // namespace vq
