#pragma once
// Global acquisition state shared by the poll timer (UI thread), the four readers, the monitor and
// the detection thread. Flags are atomics written at one defined point each; no locks.

#include <atomic>
#include <cstdint>

#include "platform/AutoResetEvent.h"

namespace vq {

struct AcquisitionState {
  std::atomic<bool> terminateThreads{false};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> measurementRunning{false};
  std::atomic<bool> graphicsMode{false};
  std::atomic<bool> detectionRunning{false};
  std::atomic<bool> monitorEnded{false};
  std::atomic<int> watchdog{0};
  std::atomic<int64_t> lastPollTimeMs{0};  // milliseconds since 1970 of the last poll
  std::atomic<int32_t> updateRateMs{1000};
  int timerId = 0;                          // UI thread only
  platform::AutoResetEvent monitorEvent;    // "OrbanelUeberwachung": a poll was sent
};

}  // namespace vq
