#include "core/Tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace vq {

namespace {

SampleRecord* allocateBlock(int32_t slots) { return new (std::nothrow) SampleRecord[slots](); }

}  // namespace

SampleRing::SampleRing() : allocator_(&allocateBlock) {}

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
  blockLargest_.assign(static_cast<std::size_t>((capacity_ + kSummaryBlock - 1) / kSummaryBlock),
                       {});
  blockStale_.assign(blockLargest_.size(), 0);
  summaryStale_ = true;
  return true;
}

int32_t SampleRing::indexOf(int32_t k) const {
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

SampleRecord& SampleRing::beginSample() {
  if (count_ >= capacity_) preserveMarker();
  return block_[position_];
}

void SampleRing::advance() {
  const int32_t written = position_;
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
      blockLargest_[block][g] = std::max(blockLargest_[block][g], a);
    }
  }
  while (!markers_.empty() && markers_.front() < oldestSequence()) markers_.pop_front();
  if (r.kind == entry::Marker) markers_.push_back(appended_ - 1);
}

Tables::Tables() {
  // Without even the smallest ring the program cannot run.
  if (!ring.allocate(kStartCapacity)) std::exit(1);
}

void invalidatePort(Tables& tables, int port, int32_t updateRateMs, const SampleTime& now) {
  if (port < 0 || port >= kPortCount) return;
  SampleRing& ring = tables.ring;
  const int32_t count = ring.count();

  for (int32_t i = 0; i < count; ++i) ring.slot(i).portValid[port] = false;
  ring.contentsChanged();

  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = tables.graphs[g];
    if (graph.slotFree) continue;
    if (std::find(std::begin(graph.source), std::end(graph.source), port) == std::end(graph.source))
      continue;
    for (int32_t i = 0; i < count; ++i) ring.slot(i).graphValid[g] = false;
  }

  for (int32_t k = 0; k < count; ++k) {
    const SampleRecord& record = ring.entry(k);
    if (record.kind != entry::Sample) continue;
    if (std::any_of(std::begin(record.graphValid), std::end(record.graphValid),
                    [](bool valid) { return valid; }))
      return;
  }
  ring.reset(updateRateMs, now);
}

namespace {

constexpr int32_t kPow10Min = -25;
constexpr int32_t kPow10Max = 20;

constexpr float kPow10Table[kPow10Max - kPow10Min + 1] = {
    1e-25f, 1e-24f, 1e-23f, 1e-22f, 1e-21f, 1e-20f, 1e-19f, 1e-18f, 1e-17f, 1e-16f, 1e-15f, 1e-14f,
    1e-13f, 1e-12f, 1e-11f, 1e-10f, 1e-9f,  1e-8f,  1e-7f,  1e-6f,  1e-5f,  1e-4f,  1e-3f,  1e-2f,
    1e-1f,  1e0f,   1e1f,   1e2f,   1e3f,   1e4f,   1e5f,   1e6f,   1e7f,   1e8f,   1e9f,   1e10f,
    1e11f,  1e12f,  1e13f,  1e14f,  1e15f,  1e16f,  1e17f,  1e18f,  1e19f,  1e20f,
};

}  // namespace

float pow10f(int32_t e) {
  if (e > kPow10Max) return 1e20f;
  if (e < kPow10Min) return 1e-26f;
  return kPow10Table[e - kPow10Min];
}

namespace {

struct UnitName {
  char letter;
  const char* text;
};

// Windows-1252: octal 260 is the degree sign.
constexpr UnitName kUnitNames[] = {
    {'O', "OHM"}, {'X', "Hz"},  {'C', "\260C"}, {'^', "\260C"},
    {'%', "%RH"}, {'R', "%RH"}, {'P', "RPM"},   {'s', "psi"},
};

}  // namespace

void unitTextOfLetter(char letter, bool gdmFahrenheit, char out[5]) {
  const char* text = nullptr;
  if (letter == 'F') text = gdmFahrenheit ? "\260F" : "F";
  for (const UnitName& name : kUnitNames)
    if (name.letter == letter) text = name.text;
  if (text == nullptr) {
    out[0] = letter;  // also gives the empty text for letter 0
    out[1] = 0;
    return;
  }
  std::memcpy(out, text, std::strlen(text) + 1);  // every text has at most 3 characters
}

}  // namespace vq
