#pragma once
// One poll cycle's frames become one sample in the ring (the msg::Evaluate handler).
// Runs on the user-interface thread only.

#include <array>
#include <cstdint>

#include "core/Catalogue.h"
#include "core/Decoder.h"
#include "core/Tables.h"
#include "platform/Clock.h"
#include "platform/MessageBus.h"

namespace vq {

using Readings = std::array<Reading, kPortCount>;

// Where an evaluation's readings go when a recording is open (the recording writer implements it).
class RecordingSink {
 public:
  virtual ~RecordingSink() = default;
  virtual bool isRecording() const = 0;
  // Writes this run's lines. Returns false when a write fell short; the evaluation then posts
  // msg::WriteError to the chart view.
  virtual bool writeRun(const SampleTime& time, const Readings& readings) = 0;
};

class Evaluator {
 public:
  // updateRateMs is read at each run (invalidatePort may reset the ring with it).
  Evaluator(Tables& tables, platform::MessageBus& bus, platform::Clock& clock,
            const Catalogue& catalogue, const int32_t& updateRateMs);

  void setRecordingSink(RecordingSink* sink) { sink_ = sink; }

  // One run, for each UM_EVALUATE. Allocates nothing.
  void onEvaluate();

  bool noValuesShown() const { return noValuesShown_; }
  // The readings of the last run (for tools and tests).
  const Readings& lastReadings() const { return readings_; }

 private:
  Tables& tables_;
  platform::MessageBus& bus_;
  platform::Clock& clock_;
  const Catalogue& catalogue_;
  const int32_t& updateRateMs_;
  RecordingSink* sink_ = nullptr;
  bool noValuesShown_ = false;
  Readings readings_{};
  std::array<Frame, kPortCount> frames_{};
};

// Recomputes graphValue/graphValid of the record from its port values.
void graphValues(const std::array<GraphRecord, kGraphCount>& graphs, SampleRecord& record);

// Recomputes every active graph's unitText from the ports' accepted letters; `frames` are this
// run's copies (the GDM 705 temperature rule looks at their first byte).
void rebuildUnitTexts(Tables& tables, const std::array<Frame, kPortCount>& frames);

}  // namespace vq
