#include "core/GraphDefinition.h"

namespace vq {

namespace {

bool isMarkedSource(const Tables& tables, int32_t source) {
  return source >= 0 && source < kPortCount && has4000Mark(tables.ports[source].meterType);
}

void applyAdjustment(Tables& tables, int sourcesExamined) {
  bool uses = false;
  for (const GraphRecord& g : tables.graphs) {
    if (g.slotFree) continue;
    for (int k = 0; k < sourcesExamined; ++k) {
      if (isMarkedSource(tables, g.source[k])) uses = true;
    }
  }
  tables.uses4000Counts = uses;
  if (!uses) return;
  for (GraphRecord& g : tables.graphs) {
    if (!g.slotFree && (g.displayCounts == 2000 || g.displayCounts == 20000)) g.displayCounts *= 2;
  }
}

}  // namespace

void adjust4000Counts(Tables& tables) { applyAdjustment(tables, 3); }

void adjust4000CountsSourceOne(Tables& tables) { applyAdjustment(tables, 1); }

}  // namespace vq
