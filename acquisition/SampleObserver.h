#pragma once
// What a front end beyond the windows (a publisher, an alarm) hears from a measurement session.
//
// Threads: user-interface thread only. A call must not block: an observer that does slow work
// (the network) hands it to a thread of its own.

#include <cstdint>

#include "core/Tables.h"

namespace vq {

class SampleObserver {
 public:
  virtual ~SampleObserver() = default;
  // An evaluation appended `sample` to the ring (it is the ring's newest entry).
  virtual void onSample(const Tables& tables, const SampleRecord& sample) = 0;
  // A series marker went into the ring: Start, a rate change, Restart or Clear Display.
  virtual void onSeriesMarker(const Tables& tables, int32_t intervalMs) = 0;
  // The measurement started or stopped, or the meters or graphs it uses may have changed.
  virtual void onMeasurementChanged(const Tables& tables, bool running, int32_t updateRateMs) = 0;
};

}  // namespace vq
