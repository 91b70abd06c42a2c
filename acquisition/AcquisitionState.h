#pragma once
// Global acquisition state shared by the poll timer (UI thread), the four readers, the monitor and
// the detection thread. Flags are atomics written at one defined point each; no locks.
//
// updateRateMs is the workers' copy of the poll period. The user-interface thread keeps the value
// itself in AppSettings::updateRateMs (which the settings load and save, and which the evaluation
// and the recording writer read through a const reference); UpdateRate publishes it here whenever
// it changes and Start publishes it before the poll timer starts, so during a run both agree and
// the workers never read the UI thread's plain integer.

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
  // Milliseconds of the steady clock at the last poll; only differences are used, so wall-clock
  // steps cannot stretch the fast-rate pacing.
  std::atomic<int64_t> lastPollTimeMs{0};
  std::atomic<int32_t> updateRateMs{1000};
  int timerId = 0;                        // UI thread only; 1 while the poll timer runs
  platform::AutoResetEvent monitorEvent;  // a poll was sent
};

}  // namespace vq
