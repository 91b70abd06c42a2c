/*
 * Carries out the commands that create, change and delete graphs. Create and change run a dialog
 * on a GraphDialogModel, check its result, store it in the graph table and refresh the count
 * ranges; the graph's record is untouched until the checks pass. Delete frees the slot and needs
 * no such model. The count adjustment covers the whole table, because one marked meter raises the
 * display range of every matching active graph.
 */
#include "core/GraphDefinition.h"

#include <algorithm>

#include "core/Evaluation.h"
#include "core/GraphDialogModel.h"

namespace vq {

namespace {

bool validPort(int32_t port) { return port >= 0 && port < kPortCount; }

void redrawChart(const GraphCommandContext& ctx) {
  ctx.events.notify(event::Redraw{.views = event::Chart, .waitFor = event::Chart});
}

void showBox(const GraphCommandContext& ctx, const std::string& text) {
  ctx.ui.messageBox(text, kGraphMessageCaption, platform::Buttons::Ok);
}

// The graph a change or delete works on: the only active one, or the user's choice. False, after
// saying so or redrawing the chart, when there is none to work on.
bool chooseGraph(const GraphCommandContext& ctx, int32_t& slot) {
  int active = 0;
  int32_t only = kNoGraph;
  for (int s = 0; s < kGraphCount; ++s) {
    if (!ctx.tables.graphs[s].slotFree) {
      ++active;
      // Used only when active ends at 1, as later slots overwrite it.
      only = s;
    }
  }
  if (active == 0) {
    ctx.ui.setStatusText(0, ctx.catalogue.text(Row::NoGraphFound));
    return false;
  }
  if (active == 1) {
    slot = only;
    return true;
  }
  GraphChooserModel chooser(ctx.tables.graphs);
  if (!ctx.dialogs.runGraphChooser(chooser)) {
    redrawChart(ctx);
    return false;
  }
  // Accepted without a selection, which is how the chooser starts.
  if (chooser.chosenGraph() == kNoGraph) return false;
  slot = chooser.chosenGraph();
  return true;
}

// During a measurement every chosen source port must have a meter.
bool sourcesHaveMeters(const GraphCommandContext& ctx, const GraphDialogModel& model, int slot) {
  for (int c = 0; c < kGraphColumns; ++c) {
    const int32_t port = model.selectedPort(c);
    // Columns without a port are passed over, and the first missing meter ends the check.
    if (validPort(port) && ctx.tables.ports[port].meterType == meter::None) {
      showBox(ctx, undefinedMeterMessage(ctx.catalogue, slot + 1, c + 1));
      return false;
    }
  }
  return true;
}

// Runs the dialog and checks the result; false when nothing is to be stored.
bool runDialog(const GraphCommandContext& ctx, GraphDialogModel& model, int slot) {
  if (!ctx.dialogs.runGraphDialog(model, slot + 1)) {
    redrawChart(ctx);
    return false;
  }
  const std::string error = model.okError(ctx.catalogue, slot + 1);
  if (!error.empty()) {  // a backend that closed the dialog anyway
    showBox(ctx, error);
    return false;
  }
  // Without a running measurement a source port may still lack its meter.
  return !ctx.measurementRunning || sourcesHaveMeters(ctx, model, slot);
}

void store(const GraphCommandContext& ctx, GraphRecord& g, const GraphDialogModel& model,
           bool change) {
  if (!change) g.slotFree = false;
  g.source[0] = model.selectedPort(0);
  g.correctionOp[0] = model.selectedCorrectionOp(0);
  if (g.correctionOp[0] != op::None) {
    g.correction[0] = model.correctionValue(0);
  } else if (change) {
    // A change clears the value left by the old definition.
    g.correction[0] = 0.0f;
  }
  for (int c = 1; c < kGraphColumns; ++c) {
    if (model.noMeter(c)) {
      g.source[c] = kNoSource;
      // operation[c - 1] joins column c to the result of the columns before it, so it goes when
      // column c has no source.
      g.operation[c - 1] = op::None;
      g.correctionOp[c] = op::None;
      if (change) g.correction[c] = 0.0f;
      continue;
    }
    g.source[c] = model.selectedPort(c);
    g.operation[c - 1] = model.selectedOperation(c - 1);
    g.correctionOp[c] = model.selectedCorrectionOp(c);
    if (g.correctionOp[c] == op::None) continue;
    g.correction[c] = model.correctionValue(c);
    if (change && g.correction[c] == 0.0f) {
      showBox(ctx, ctx.catalogue.text(Row::ZeroInvalid));
      // The graph is still stored; only this column loses its correction.
      g.correctionOp[c] = op::None;
    }
  }
  if (model.selectedColour() != kNoColour) g.colour = model.selectedColour();
}

void finish(const GraphCommandContext& ctx, int slot) {
  updateGraphCounts(ctx.tables, slot);
  // The unit text is not built here: the evaluator does it in its next run with a valid reading,
  // when it finds this flag.
  ctx.tables.unitsDirty = true;
  redrawChart(ctx);
}

bool isMarkedSource(const Tables& tables, int32_t source) {
  return validPort(source) && has4000Mark(tables.ports[source].meterType);
}

void applyAdjustment(Tables& tables, int sourcesExamined) {
  bool uses = false;
  for (const GraphRecord& g : tables.graphs) {
    if (g.slotFree) continue;
    for (int k = 0; k < sourcesExamined; ++k) {
      if (isMarkedSource(tables, g.source[k])) uses = true;
    }
  }
  // Recomputed on each call, so the flag drops again once no examined source of an active graph is
  // marked.
  tables.uses4000Counts = uses;
  if (!uses) return;
  for (GraphRecord& g : tables.graphs) {
    // 2000 becomes 4000 and 20000 becomes 40000. The results match neither test, so a repeated
    // call doubles nothing twice.
    if (!g.slotFree && (g.displayCounts == 2000 || g.displayCounts == 20000)) g.displayCounts *= 2;
  }
}

}  // namespace

bool graphNew(const GraphCommandContext& ctx) {
  auto& graphs = ctx.tables.graphs;
  // Takes the lowest free slot, so a deleted graph's number is used again.
  const auto free =
      std::find_if(graphs.begin(), graphs.end(), [](const GraphRecord& g) { return g.slotFree; });
  if (free == graphs.end()) {
    showBox(ctx, ctx.catalogue.text(Row::NoGraphsLeft));
    return false;
  }
  const int slot = static_cast<int>(free - graphs.begin());
  GraphDialogModel model = GraphDialogModel::forNewGraph(graphs, ctx.catalogue.language());
  // The slot is still free here, so giving up leaves nothing to undo.
  if (!runDialog(ctx, model, slot)) return false;
  store(ctx, graphs[slot], model, false);
  finish(ctx, slot);
  return true;
}

bool graphChange(const GraphCommandContext& ctx, int32_t preselectedGraph) {
  int32_t slot = kNoGraph;
  // Any number outside the slots leads to the chooser.
  if (preselectedGraph >= 0 && preselectedGraph < kGraphCount) {
    slot = preselectedGraph;
  } else if (!chooseGraph(ctx, slot)) {
    return false;
  }
  GraphDialogModel model =
      GraphDialogModel::forGraph(ctx.tables.graphs, slot, ctx.catalogue.language());
  if (!runDialog(ctx, model, slot)) return false;
  store(ctx, ctx.tables.graphs[slot], model, true);
  finish(ctx, slot);
  return true;
}

bool graphDelete(const GraphCommandContext& ctx) {
  int32_t slot = kNoGraph;
  if (!chooseGraph(ctx, slot)) return false;
  GraphRecord& g = ctx.tables.graphs[slot];
  g.slotFree = true;
  // Sources and corrections stay in the record; slotFree is what makes evaluation skip it.
  g.colour = kNoColour;
  ctx.ui.setStatusText(0, ctx.catalogue.text(Row::GraphDeleted));
  return true;
}

void updateGraphCounts(Tables& tables, int slot) {
  if (slot < 0 || slot >= kGraphCount) return;
  GraphRecord& g = tables.graphs[slot];
  int32_t counts = 0;
  for (int k = 0; k < 3; ++k) {
    if (validPort(g.source[k]))
      counts = std::max(counts, countRangeOf(tables.ports[g.source[k]].meterType));
  }
  g.displayCounts = counts;
  // Keeps the sources' own maximum, while displayCounts may be doubled next: 2000 stays 2000 here
  // and can become 4000 there.
  g.sourceCounts = counts;
  adjust4000Counts(tables);
}

void adjust4000Counts(Tables& tables) { applyAdjustment(tables, 3); }

void adjust4000CountsSourceOne(Tables& tables) { applyAdjustment(tables, 1); }

}  // namespace vq
