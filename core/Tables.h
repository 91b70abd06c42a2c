#pragma once
// The measurement tables: four ports, eight graph slots and the ring of samples the windows draw.
//
// Ownership and threads: one Tables object lives for the whole run (the application owns it; tests
// make their own). The user-interface thread alone writes the graphs, the ring and the settings.
// A reader thread writes only its own PortRecord's frame and acquisition flags; it writes `frame`,
// then sets `frameReady` with release, and the evaluation reads `frameReady` with acquire before it
// copies the frame.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/Clock.h"

namespace vq {

inline constexpr int kPortCount = 4;
inline constexpr int kGraphCount = 8;
inline constexpr int kFrameSize = 30;
inline constexpr int32_t kNoSource = 255;
inline constexpr int32_t kNoColour = 8;
inline constexpr int32_t kMinCapacity = 2000;
inline constexpr int32_t kMaxCapacity = 1000000;
inline constexpr int32_t kStartCapacity = 1600;

namespace meter {
inline constexpr int8_t None = 0;
inline constexpr int8_t Metrix35 = 1;   // Metrix 3 1/2
inline constexpr int8_t Metrix375 = 2;  // Metrix 3 3/4
inline constexpr int8_t Metrix45 = 3;   // Metrix 4 1/2
inline constexpr int8_t Vc506 = 4;
inline constexpr int8_t Gdm705 = 5;
inline constexpr int Count = 6;
}  // namespace meter

// Full-scale display counts per MeterType code, and which types carry the 4000-count mark.
inline constexpr int32_t kCountRangeTable[meter::Count] = {0, 2000, 4000, 20000, 4000, 4000};
inline constexpr bool kHas4000Mark[meter::Count] = {false, false, true, false, true, true};

inline int32_t countRangeOf(int meterType) {
  return (meterType >= 0 && meterType < meter::Count) ? kCountRangeTable[meterType] : 0;
}
inline bool has4000Mark(int meterType) {
  return meterType >= 0 && meterType < meter::Count && kHas4000Mark[meterType];
}

// Operator codes of GraphRecord::operation and ::correctionOp.
namespace op {
inline constexpr int32_t None = 0;
inline constexpr int32_t Add = 1;
inline constexpr int32_t Sub = 2;
inline constexpr int32_t Mul = 3;
inline constexpr int32_t Div = 4;
}  // namespace op

using Frame = std::array<uint8_t, kFrameSize>;

struct PortRecord {
  PortRecord() = default;
  PortRecord(const PortRecord&) = delete;
  PortRecord& operator=(const PortRecord&) = delete;

  int32_t countRange = 0;
  int8_t meterType = meter::None;
  // Windows-1252 letters; only the first character of each is used.
  char unitCode[5] = {};
  char unitCandidate[5] = {};
  char modeCode[5] = {};
  char modeCandidate[5] = {};
  Frame frame{};  // written by the port's reader before it sets frameReady

  std::atomic<bool> modePending{true};
  std::atomic<bool> unitPending{true};
  std::atomic<bool> pollPending{false};
  std::atomic<bool> frameReady{false};
  std::atomic<bool> answered{false};
  std::atomic<bool> writeOk{false};
  std::atomic<bool> readerStopped{false};
  std::atomic<bool> readerEnded{false};
};

struct GraphRecord {
  int32_t displayCounts = 2000;
  int32_t sourceCounts = 2000;
  int32_t source[3] = {kNoSource, kNoSource, kNoSource};
  float correction[3] = {1.0f, 1.0f, 1.0f};
  float autoScale = 1.0f;
  float chartScale = 1.0f;
  float xyScale = 1.0f;
  float barScale = 1.0f;
  float pointerScale = 1.0f;
  int32_t operation[2] = {op::None, op::None};
  int32_t correctionOp[3] = {op::None, op::None, op::None};
  int32_t colour = kNoColour;
  char unitText[5] = {};  // Windows-1252, at most 3 characters, NUL-terminated
  bool slotFree = true;
  bool chartAutoScale = true;
  bool xyAutoScale = true;
  bool barAutoScale = true;
  bool pointerAutoScale = true;
};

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

// The three tables plus the flags kept with them.
struct Tables {
  Tables();  // defaults of program start; ring of 1600 slots

  std::array<PortRecord, kPortCount> ports;
  std::array<GraphRecord, kGraphCount> graphs;
  SampleRing ring;

  bool uses4000Counts = false;
  bool unitsDirty = false;
  bool chartViewExists = false;
};

// Removes port p's readings from the history; resets the ring to one marker (with the given
// interval and time) when nothing drawable is left.
void invalidatePort(Tables& tables, int port, int32_t updateRateMs, const SampleTime& now);

// 10^e as a single-precision constant for -25..20; 1e20 above, 1e-26 below.
float pow10f(int32_t e);

// Unit text of a unit letter (Windows-1252): 'O' "OHM", 'X' "Hz", 'C'/'^' "\xB0" "C", ...
// `gdmFahrenheit`: the source is a GDM 705 whose frame begins with 'O', so 'F' means degrees.
// Writes at most 4 bytes plus NUL into out.
void unitTextOfLetter(char letter, bool gdmFahrenheit, char out[5]);

}  // namespace vq
