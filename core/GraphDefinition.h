#pragma once
// Graph definition: the Graph new / change / delete commands of the chart view and the count
// bookkeeping that follows a change of graphs or port types.
//
// Threads: user-interface thread only (the functions write the GraphTable).

#include <cstdint>

#include "core/Tables.h"

namespace vq {

// After graph definition, meter detection and meter assignment: sets `uses4000Counts` when any
// source of an active graph is a port whose meter type carries the 4000-count mark, and then
// doubles every active graph's `displayCounts` of 2000 or 20000. Counts are never halved.
void adjust4000Counts(Tables& tables);

// The same, looking only at source 1 of each active graph (settings load and playback).
void adjust4000CountsSourceOne(Tables& tables);

}  // namespace vq
