#include "platform/AutoResetEvent.h"

namespace vq::platform {

void AutoResetEvent::set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  // One waiter is enough: the first to wake clears the flag, so a second one would wait again.
  cv_.notify_one();
}

void AutoResetEvent::reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

bool AutoResetEvent::wait(std::chrono::milliseconds timeout) {
  // Beyond a year the deadline arithmetic could overflow; nobody waits that long on purpose.
  if (timeout >= std::chrono::hours(24 * 365)) {
    wait();
    return true;
  }
  std::unique_lock lock(mutex_);
  if (timeout < std::chrono::milliseconds::zero()) timeout = std::chrono::milliseconds::zero();
  if (!cv_.wait_for(lock, timeout, [this] { return signalled_; })) return false;
  signalled_ = false;
  return true;
}

void AutoResetEvent::wait() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return signalled_; });
  signalled_ = false;
}

bool AutoResetEvent::isSet() const {
  std::lock_guard lock(mutex_);
  return signalled_;
}

}  // namespace vq::platform
