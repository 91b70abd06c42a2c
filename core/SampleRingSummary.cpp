// The sample ring's summary (see SampleRing::largestGraphValues and markerAtOrBefore): the views'
// automatic scaling and the chart's search for the spacing in force used to walk every slot, which
// at a million slots costs more than a frame.

#include <algorithm>
#include <cmath>

#include "core/SampleRing.h"

namespace vq {

void SampleRing::summariseBlock(int32_t block) const {
  std::array<float, kGraphCount>& largest = blockLargest_[static_cast<std::size_t>(block)];
  largest.fill(0.0f);
  blockStale_[static_cast<std::size_t>(block)] = 0;
  // Slots that hold no entry (beyond the count of a ring that has not wrapped) keep old data.
  const int32_t first = block * kSummaryBlock;
  const int32_t last = std::min(first + kSummaryBlock, count_ >= capacity_ ? capacity_ : count_);
  for (int32_t i = first; i < last; ++i) {
    const SampleRecord& r = block_[i];
    for (int g = 0; g < kGraphCount; ++g) {
      const float a = r.graphValid[g] ? std::fabs(r.graphValue[g]) : 0.0f;
      largest[g] = largest[g] < a ? a : largest[g];  // NaN never counts
    }
  }
}

void SampleRing::rebuildSummary() const {
  summaryStale_ = false;
  appended_ = count_;  // the entries are numbered anew, the oldest from 0
  markers_.clear();
  for (int32_t k = 0; k < count_; ++k) {
    if (block_[indexOf(k)].kind == entry::Marker) markers_.push_back(k);
  }
  for (int32_t b = 0; b < static_cast<int32_t>(blockLargest_.size()); ++b) summariseBlock(b);
}

void SampleRing::largestGraphValues(float out[kGraphCount]) const {
  if (summaryStale_) rebuildSummary();
  std::fill(out, out + kGraphCount, 0.0f);
  const int32_t blocks = count_ >= capacity_ ? static_cast<int32_t>(blockLargest_.size())
                                             : (count_ + kSummaryBlock - 1) / kSummaryBlock;
  for (int32_t b = 0; b < blocks; ++b) {
    if (blockStale_[static_cast<std::size_t>(b)]) summariseBlock(b);
    const std::array<float, kGraphCount>& largest = blockLargest_[static_cast<std::size_t>(b)];
    for (int g = 0; g < kGraphCount; ++g) out[g] = std::max(out[g], largest[g]);
  }
}

int32_t SampleRing::markerAtOrBefore(int32_t slot) const {
  if (count_ <= 0 || slot < 0 || slot >= capacity_) return -1;
  if (summaryStale_) rebuildSummary();
  const int32_t k = static_cast<int32_t>((int64_t{slot} - oldest() + capacity_) % capacity_);
  if (k >= count_) return -1;
  const int64_t sequence = oldestSequence() + k;
  auto at = std::upper_bound(markers_.begin(), markers_.end(), sequence);
  while (at != markers_.begin()) {
    const int64_t m = *--at;
    if (m < oldestSequence()) break;
    const int32_t found = indexOf(static_cast<int32_t>(m - oldestSequence()));
    if (block_[found].kind == entry::Marker) return found;
    // A slot written past the summary: ask the slots themselves.
    summaryStale_ = true;
    return markerAtOrBefore(slot);
  }
  return -1;
}

}  // namespace vq
