#pragma once
// Graph definition: the Graph new / change / delete commands of the chart view and the count
// bookkeeping that follows a change of graphs or port types.
//
// Threads: user-interface thread only (the functions write the GraphTable). The commands run the
// dialogs modally through GraphDialogs and report through Ui; the references in
// GraphCommandContext must outlive the call.

#include <cstdint>

#include "core/Catalogue.h"
#include "core/GraphChooserModel.h"
#include "core/GraphDialogs.h"
#include "core/SessionEvents.h"
#include "core/Tables.h"
#include "platform/Ui.h"

namespace vq {

// Caption of the commands' message boxes.
inline constexpr const char* kGraphMessageCaption = "Velquor";

struct GraphCommandContext {
  Tables& tables;
  const Catalogue& catalogue;
  platform::Ui& ui;
  SessionEvents& events;  // the chart is drawn again after a change
  GraphDialogs& dialogs;
  bool measurementRunning = false;  // validates the sources' meters before storing
};

// Graph new. Returns true when a graph was stored.
bool graphNew(const GraphCommandContext& ctx);

// Graph change of `preselectedGraph` (0..7, set by measurement start), or of the graph the user
// chooses when it is kNoGraph. Returns true when the definition was stored.
bool graphChange(const GraphCommandContext& ctx, int32_t preselectedGraph = kNoGraph);

// Graph delete of the chosen graph. Returns true when a graph was deleted.
bool graphDelete(const GraphCommandContext& ctx);

// Sets the edited graph's `displayCounts` and `sourceCounts` to the largest full-scale count of
// its sources' meter types, then runs adjust4000Counts.
void updateGraphCounts(Tables& tables, int slot);

// After graph definition, meter detection and meter assignment: sets `uses4000Counts` when any
// source of an active graph is a port whose meter type carries the 4000-count mark, and then
// doubles every active graph's `displayCounts` of 2000 or 20000. Counts are never halved.
void adjust4000Counts(Tables& tables);

// The same, looking only at source 1 of each active graph (settings load and playback).
void adjust4000CountsSourceOne(Tables& tables);

}  // namespace vq
