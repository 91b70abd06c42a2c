/*
 * Keeps two kinds of figures: run_ grows sample by sample, while a shown range is worked out on
 * request from ring_. Each append notification records the ring's position and count; shown()
 * compares them with the ring and invalidates ring_ on a mismatch before asking it for entries.
 */
#include "shell/StatisticsBoard.h"

namespace vq {

void StatisticsBoard::noteAppended(const Tables& tables) {
  const SampleRing& ring = tables.ring;
  ring_.noteAppended(ring);
  position_ = ring.position();
  count_ = ring.count();
}

void StatisticsBoard::onSample(const Tables& tables, const SampleRecord& sample) {
  noteAppended(tables);
  addSample(run_, sample);
}

void StatisticsBoard::onSeriesMarker(const Tables& tables, int32_t) {
  noteAppended(tables);
  // Restart and Clear Display leave the marker alone in the ring: a new run.
  if (tables.ring.count() == 1) reset();
}

void StatisticsBoard::onMeasurementChanged(const Tables&, bool running, int32_t) {
  // Only the change from stopped to running resets; a repeated running notice keeps the figures.
  if (running && !running_) reset();  // Start
  running_ = running;
}

GraphStats StatisticsBoard::shown(const Tables& tables, int32_t first, int32_t end) {
  const SampleRing& ring = tables.ring;
  if (ring.position() != position_ || ring.count() != count_) {
    ring_.invalidate();
    position_ = ring.position();
    count_ = ring.count();
  }
  const int32_t capacity = ring.capacity();
  if (capacity <= 0 || ring.count() <= 0 || first < 0 || first >= capacity) return {};
  const auto entryOf = [&](int32_t slot) {
    // Adding capacity keeps the remainder from going negative: with capacity 10 and oldest 7, slot
    // 2 gives -5, then entry 5.
    return ((slot - ring.oldest()) % capacity + capacity) % capacity;
  };
  const int32_t k0 = entryOf(first);
  // An end of 0 has wrapped, so the last slot is capacity - 1.
  const int32_t k1 = entryOf(end - 1 < 0 ? capacity - 1 : end - 1);
  if (k1 < k0) return {};
  return ring_.entries(ring, k0, k1);
}

std::string StatisticsBoard::table(Scope scope, const Tables& tables, int32_t first, int32_t end,
                                   Language lang) {
  return statisticsTable(scope == Scope::Run ? run_ : shown(tables, first, end), tables.graphs,
                         lang);
}

}  // namespace vq
