#include "core/RecordingSyncer.h"

namespace vq {

void RecordingSyncer::start(platform::File& file) {
  stop();
  written_.store(false, std::memory_order_relaxed);
  failed_.store(false, std::memory_order_relaxed);
  stopping_ = false;
  thread_ = std::thread([this, &file] { run(file); });
}

void RecordingSyncer::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void RecordingSyncer::run(platform::File& file) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // A full period between two syncs, however the waiting wakes up.
    if (wake_.wait_for(lock, kPeriod, [this] { return stopping_; })) return;
    if (!written_.exchange(false, std::memory_order_acq_rel)) continue;
    lock.unlock();  // stop() may come meanwhile; it waits for this sync
    if (!file.sync()) failed_.store(true, std::memory_order_release);
    lock.lock();
  }
}

}  // namespace vq
