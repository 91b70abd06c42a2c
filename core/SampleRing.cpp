/*
 * Stores samples and markers in time order and keeps the summary in step with each append. A
 * sample is written in two steps, beginSample for the slot and advance to count it, while
 * appendMarker does both itself. While the summary is stale, appends leave its block maxima and
 * marker list alone, because the next question rebuilds them from the slots.
 */
#include "core/SampleRing.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vq {

namespace {

SampleRecord* allocateBlock(int32_t slots) { return new (std::nothrow) SampleRecord[slots](); }

}  // namespace

SampleRing::SampleRing() : allocator_(&allocateBlock) {}

// The block is released with delete[], so a replacement allocator must obtain it with new[].
SampleRing::~SampleRing() { delete[] block_; }

bool SampleRing::allocate(int32_t slots) {
  delete[] block_;
  block_ = nullptr;
  capacity_ = 0;
  position_ = 0;
  count_ = 0;

  // A ring without slots cannot wrap; treat it as a failed request.
  if (slots > 0) block_ = allocator_(slots);
  if (block_ != nullptr) {
    capacity_ = slots;
  } else {
    block_ = allocator_(kMinCapacity);
    if (block_ == nullptr) return false;
    capacity_ = kMinCapacity;
  }
  // Our own block is value-initialised already; a replacement hook's need not be.
  if (allocator_ != &allocateBlock) std::fill(block_, block_ + capacity_, SampleRecord{});
  // Rounded up so that a partial last block has its summary too: 2000 slots need 2 blocks.
  blockLargest_.assign(static_cast<std::size_t>((capacity_ + kSummaryBlock - 1) / kSummaryBlock),
                       {});
  blockStale_.assign(blockLargest_.size(), 0);
  summaryStale_ = true;
  return true;
}

int32_t SampleRing::indexOf(int32_t k) const {
  // In 64 bits because oldest plus k may pass the int32 range. With 2000 slots and the oldest at
  // 1500, k = 700 gives slot 200.
  const int64_t index = static_cast<int64_t>(oldest()) + k;
  return static_cast<int32_t>(index % capacity_);
}

void SampleRing::reset(int32_t updateRateMs, const SampleTime& now) {
  SampleRecord& marker = block_[0];
  marker.kind = entry::Marker;
  marker.time = now;
  marker.setMarkerInterval(updateRateMs);
  clearValidFlags(marker);
  position_ = 1;
  count_ = 1;
  summaryStale_ = true;
}

// Moves a marker about to be overwritten into the following slot, at the cost of the sample there,
// so the remaining samples keep their series' start and interval. If a marker follows already,
// nothing needs saving.
void SampleRing::preserveMarker() {
  SampleRecord& here = block_[position_];
  if (here.kind != entry::Marker) return;
  const int32_t next = position_ + 1 == capacity_ ? 0 : position_ + 1;
  SampleRecord& there = block_[next];
  if (there.kind == entry::Marker) return;
  there.kind = here.kind;
  there.time = here.time;
  there.portValue[0] = here.portValue[0];
  clearValidFlags(there);
  if (summaryStale_) return;
  blockStale_[static_cast<std::size_t>(next / kSummaryBlock)] = 1;
  // The copy is the second oldest entry, which becomes the oldest with this append.
  const int64_t sequence = oldestSequence() + 1;
  // The old marker's number is still in the list; advance drops it once the oldest number has
  // moved on. The search keeps the list ascending and free of duplicates.
  const auto at = std::lower_bound(markers_.begin(), markers_.end(), sequence);
  if (at == markers_.end() || *at != sequence) markers_.insert(at, sequence);
}

void SampleRing::appendMarker(const SampleTime& time, int32_t intervalMs) {
  preserveMarker();
  SampleRecord& marker = block_[position_];
  marker.kind = entry::Marker;
  marker.time = time;
  marker.setMarkerInterval(intervalMs);
  clearValidFlags(marker);
  advance();
}

// The slot is not cleared: in a full ring it still holds the oldest entry, so the caller must set
// the kind and the flags as well as the values.
SampleRecord& SampleRing::beginSample() {
  if (count_ >= capacity_) preserveMarker();
  return block_[position_];
}

void SampleRing::advance() {
  const int32_t written = position_;
  // Taken before the count grows, since filling the last free slot replaces nothing.
  const bool overwrote = count_ >= capacity_;
  position_ = position_ + 1 == capacity_ ? 0 : position_ + 1;
  if (count_ < capacity_) ++count_;
  ++appended_;
  if (summaryStale_) return;
  const SampleRecord& r = block_[written];
  const std::size_t block = static_cast<std::size_t>(written / kSummaryBlock);
  if (overwrote) {
    blockStale_[block] = 1;  // the entry it replaced may have been the block's largest
  } else {
    for (int g = 0; g < kGraphCount; ++g) {
      const float a = r.graphValid[g] ? std::fabs(r.graphValue[g]) : 0.0f;
      // The order of the arguments matters: with a NaN second, std::max returns the first, so the
      // maximum stays a number.
      blockLargest_[block][g] = std::max(blockLargest_[block][g], a);
    }
  }
  while (!markers_.empty() && markers_.front() < oldestSequence()) markers_.pop_front();
  if (r.kind == entry::Marker) markers_.push_back(appended_ - 1);
}

}  // namespace vq
