// ChartView::autoScale: every graph's scale from its largest valid value among the ring's entries.

#include <cmath>
#include <cstdio>

#include "displays/ChartView.h"
#include "displays/ViewScale.h"

namespace vq {

intptr_t ChartView::autoScale() {
  if (ring_.position() == lastScaledPosition_) return 1;
  lastScaledPosition_ = ring_.position();
  computeAutoScale();
  return 1;
}

void ChartView::computeAutoScale() {
  // The largest magnitudes come from the ring's summary, which a new sample keeps up to date:
  // a million slots are not walked for every autoScale. Slots beyond the ring's entries hold
  // what a Restart or a shorter playback screen left there, which is no longer shown and does
  // not count.
  float largest[kGraphCount];
  ring_.largestGraphValues(largest);
  for (float& m : largest) m = m > 1e-25f ? m : 1e-25f;
  for (int g = 0; g < kGraphCount; ++g) {
    GraphRecord& graph = tables_.graphs[g];
    if (graph.slotFree) {
      graph.autoScale = 1.0f;
      continue;
    }
    const float ratio = largest[g] / static_cast<float>(graph.displayCounts + 1);
    if (ratio <= 0) std::fputs("Fehler", stdout);
    graph.autoScale = decadeScale(ratio);
    for (const ViewScale& view : kViewScales) view.follow(graph);
  }
}

}  // namespace vq
