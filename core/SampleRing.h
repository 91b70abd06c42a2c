#pragma once
// The ring of samples the windows draw: one block of fixed-size records, allocated at start-up and
// again when the storage size changes, filled in time order with samples and series markers; when
// full, the oldest entry gives way. It keeps a summary of its entries for the views (largest graph
// values, marker positions), so that they need not walk a million slots.
//
// Ownership and threads: a member of Tables; the user-interface thread alone writes and reads it.

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <type_traits>
#include <vector>

#include "core/TableSizes.h"
#include "platform/Clock.h"

namespace vq {

namespace entry {
inline constexpr int32_t Empty = 0;
inline constexpr int32_t Sample = 1;
inline constexpr int32_t Marker = 2;
}  // namespace entry

// One ring slot: a sample, a series marker, or empty. A plain fixed-size record.
struct SampleRecord {
  int32_t kind;
  SampleTime time;
  float portValue[kPortCount];  // a marker keeps its interval (ms, int32) in element 0's bytes
  float graphValue[kGraphCount];
  bool graphValid[kGraphCount];
  bool portValid[kPortCount];

  int32_t markerInterval() const {
    int32_t v;
    std::memcpy(&v, &portValue[0], sizeof v);
    return v;
  }
  void setMarkerInterval(int32_t ms) { std::memcpy(&portValue[0], &ms, sizeof ms); }
};
static_assert(sizeof(SampleRecord) <= 80, "a million samples must fit one block");
static_assert(std::is_trivially_copyable_v<SampleRecord>);

// A slot that holds no valid value any more: every port and graph flag cleared.
inline void clearValidFlags(SampleRecord& record) {
  for (bool& v : record.portValid) v = false;
  for (bool& v : record.graphValid) v = false;
}

class SampleRing {
 public:
  // Allocation of a block; returns null on failure. Replaceable so that tests can make it fail.
  using Allocator = SampleRecord* (*)(int32_t slots);

  SampleRing();
  ~SampleRing();
  SampleRing(const SampleRing&) = delete;
  SampleRing& operator=(const SampleRing&) = delete;

  // Releases the old block and allocates `slots` records; on failure falls back to 2000 slots.
  // Returns false when even that fails (the program then ends with exit code 1). All slots empty,
  // position and count 0.
  bool allocate(int32_t slots);
  void setAllocator(Allocator allocator) { allocator_ = allocator; }

  int32_t capacity() const { return capacity_; }
  int32_t position() const { return position_; }
  int32_t count() const { return count_; }
  // Slot index of the oldest entry.
  int32_t oldest() const { return count_ >= capacity_ ? position_ : 0; }
  // Slot index of the k-th oldest entry (k from 0).
  int32_t indexOf(int32_t k) const;
  SampleRecord& slot(int32_t index) { return block_[index]; }
  const SampleRecord& slot(int32_t index) const { return block_[index]; }
  SampleRecord& entry(int32_t k) { return block_[indexOf(k)]; }
  const SampleRecord& entry(int32_t k) const { return block_[indexOf(k)]; }
  const SampleRecord* data() const { return block_; }

  // Slot 0 becomes a marker with the interval; position 1, count 1.
  void reset(int32_t updateRateMs, const SampleTime& now);
  // Appends a series marker (the marker-preservation rule always applies first).
  void appendMarker(const SampleTime& time, int32_t intervalMs);
  // Returns the slot at position for a new sample, after applying the marker-preservation rule
  // when the ring is full; the caller fills it and then calls advance().
  SampleRecord& beginSample();
  void advance();

  // Test and playback access: sets position and count directly (playback refills the ring).
  void setPositionAndCount(int32_t position, int32_t count) {
    position_ = position;
    count_ = count;
    summaryStale_ = true;
  }

  // The ring keeps a summary of its entries for the views that would otherwise walk all of them:
  // per block of slots the largest magnitude of each graph's valid values, and the positions of
  // the series markers. Appends through beginSample/advance and appendMarker keep it; whoever
  // writes slots another way (slot(), entry()) calls contentsChanged() afterwards, or
  // setPositionAndCount, and the next question rebuilds it from the slots.
  void contentsChanged() { summaryStale_ = true; }
  // The largest |value| of each graph's valid values in the ring's entries; 0 where there is none.
  void largestGraphValues(float out[kGraphCount]) const;
  // The slot of the newest series marker at or before `slot`, going back no further than the
  // oldest entry; -1 when there is none (or `slot` holds no entry).
  int32_t markerAtOrBefore(int32_t slot) const;

 private:
  static constexpr int32_t kSummaryBlock = 1024;

  void preserveMarker();
  void rebuildSummary() const;
  void summariseBlock(int32_t block) const;
  int64_t oldestSequence() const { return appended_ - count_; }

  SampleRecord* block_ = nullptr;
  int32_t capacity_ = 0;
  int32_t position_ = 0;
  int32_t count_ = 0;
  Allocator allocator_;

  // The summary: entries are numbered in the order they were appended (the oldest entry has
  // oldestSequence()); markers_ holds the numbers of the markers among the entries, ascending.
  mutable int64_t appended_ = 0;
  mutable bool summaryStale_ = true;
  mutable std::vector<std::array<float, kGraphCount>> blockLargest_;
  mutable std::vector<uint8_t> blockStale_;
  mutable std::deque<int64_t> markers_;
};

}  // namespace vq
