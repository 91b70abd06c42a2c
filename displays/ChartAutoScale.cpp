// AutoScale: every graph's scale from its largest valid value anywhere in the ring.

#include <cmath>
#include <cstdio>

#include "displays/ChartView.h"
#include "displays/ScaleMenu.h"

namespace vq {

intptr_t ChartView::autoScale() {
  if (ring_.position() == lastScaledPosition_) return 1;
  lastScaledPosition_ = ring_.position();
  computeAutoScale();
  return 1;
}

void ChartView::computeAutoScale() {
  // One pass over the ring for all eight graphs; free slots are skipped below. A value that is
  // not valid counts as 0, which never exceeds the starting maximum (and NaN never compares
  // greater), so the loop has no branch on the flags.
  float largest[kGraphCount];
  for (float& m : largest) m = 1e-25f;
  const SampleRecord* record = ring_.data();
  const int32_t slots = ring_.capacity();
  for (int32_t i = 0; i < slots; ++i, ++record) {
    for (int g = 0; g < kGraphCount; ++g) {
      const float a = record->graphValid[g] ? std::fabs(record->graphValue[g]) : 0.0f;
      largest[g] = largest[g] < a ? a : largest[g];
    }
  }
  for (int g = 0; g < kGraphCount; ++g) {
    GraphRecord& graph = tables_.graphs[g];
    if (graph.slotFree) {
      graph.autoScale = 1.0f;
      continue;
    }
    const float ratio = largest[g] / static_cast<float>(graph.displayCounts + 1);
    if (ratio <= 0) std::fputs("Fehler", stdout);
    graph.autoScale = decadeScale(ratio);
    if (graph.chartAutoScale) graph.chartScale = graph.autoScale;
    if (graph.xyAutoScale) graph.xyScale = graph.autoScale;
    if (graph.barAutoScale) graph.barScale = graph.autoScale;
    if (graph.pointerAutoScale) graph.pointerScale = graph.autoScale;
  }
}

}  // namespace vq
