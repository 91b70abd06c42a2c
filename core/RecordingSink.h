#pragma once
// Where an evaluation's readings go when a recording is open: the evaluation knows only this, so
// that it needs no file, and the recording writer implements it.

#include <array>

#include "core/Decoder.h"
#include "core/Tables.h"
#include "platform/Clock.h"

namespace vq {

using Readings = std::array<Reading, kPortCount>;

class RecordingSink {
 public:
  virtual ~RecordingSink() = default;
  virtual bool isRecording() const = 0;
  // Writes this run's lines. Returns false when a write fell short; the evaluation then posts
  // msg::WriteError to the chart view.
  virtual bool writeRun(const SampleTime& time, const Readings& readings) = 0;
};

}  // namespace vq
