#pragma once
// An event that releases exactly one waiter per set() and then clears itself, so that one set()
// hands over one piece of work. Any thread may set or wait.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vq::platform {

class AutoResetEvent {
 public:
  AutoResetEvent() = default;
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  void set();
  void reset();
  // Waits until set (and clears it) or until the time-out passes. Returns true when it was set.
  bool wait(std::chrono::milliseconds timeout);
  void wait();
  bool isSet() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

}  // namespace vq::platform
