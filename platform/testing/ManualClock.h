#pragma once
// A clock that stands still until the test sets or advances it. Local time is UTC until a zone
// offset is set. Any thread may read it (readers and the monitor take time stamps); tests move it
// from their own thread.

#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/Clock.h"

namespace vq::platform::testing {

class ManualClock : public Clock {
 public:
  explicit ManualClock(int32_t seconds = 0, uint16_t millis = 0);

  SampleTime now() override;
  LocalTime toLocal(int32_t seconds) override;

  void set(int32_t seconds, uint16_t millis = 0);
  // Also backwards; millis stay 0..999.
  void advance(std::chrono::milliseconds step);
  // minutesWest as SampleTime keeps it (-60 for Central European winter time); now() reports it
  // with the daylight flag, and toLocal() shifts by it.
  void setZone(int16_t minutesWest, bool dst = false);

 private:
  mutable std::mutex mutex_;
  SampleTime time_;
};

}  // namespace vq::platform::testing
