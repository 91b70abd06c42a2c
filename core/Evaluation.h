#pragma once
// One poll cycle's frames become one sample in the ring (the msg::Evaluate handler).
// Runs on the user-interface thread only.

#include <array>
#include <cstdint>

#include "core/Catalogue.h"
#include "core/Decoder.h"
#include "core/RecordingSink.h"
#include "core/SessionEvents.h"
#include "core/Tables.h"
#include "platform/Clock.h"

namespace vq {

class Evaluator {
 public:
  // updateRateMs is read at each run (invalidatePort may reset the ring with it).
  Evaluator(Tables& tables, SessionEvents& events, platform::Clock& clock,
            const Catalogue& catalogue, const int32_t& updateRateMs);

  void setRecordingSink(RecordingSink* sink) { sink_ = sink; }

  // One run, for each msg::Evaluate. Allocates nothing.
  void onEvaluate();

  bool noValuesShown() const { return noValuesShown_; }
  // The readings of the last run (for tools and tests).
  const Readings& lastReadings() const { return readings_; }

 private:
  Tables& tables_;
  SessionEvents& events_;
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
