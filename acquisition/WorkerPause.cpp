#include "acquisition/WorkerPause.h"

namespace vq {

bool WorkerPause::pause(std::chrono::milliseconds duration,
                        const std::function<bool()>& cancelled) {
  std::unique_lock lock(mutex_);
  return !cv_.wait_for(lock, duration, cancelled);
}

void WorkerPause::wakeAll() {
  // Taking the mutex orders the flag's store before a pauser's check of it: a pauser is either
  // not yet checking (and will see the flag) or already waiting (and gets the notification).
  { std::lock_guard lock(mutex_); }
  cv_.notify_all();
}

}  // namespace vq
