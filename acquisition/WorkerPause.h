#pragma once
// The timed pauses of the worker threads (the monitor's 750 ms steps, the fast-rate pacing) as
// waits that Stop and program end cut short: a pause ends early once its condition holds, and
// wakeAll() makes every pausing thread look at its condition again.
//
// Ownership: one per Acquisition, shared by its threads. Any thread may pause or wake.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace vq {

class WorkerPause {
 public:
  // Waits up to `duration`. Returns true when the time passed, false as soon as `cancelled()`
  // is true (also when it already is at the call). `cancelled` must only read atomics.
  bool pause(std::chrono::milliseconds duration, const std::function<bool()>& cancelled);
  // Call after setting a flag that some pause's condition reads.
  void wakeAll();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
};

}  // namespace vq
