#pragma once
// Brings a recording's lines to the disk at most once a second, on a thread of its own: a sync can
// take seconds on a slow or busy disk, and the evaluation that writes the lines must not wait for
// it. Without it a power cut loses whatever the system still held back, minutes of samples.
//
// Ownership: the recording writer owns one for its whole life; the file given to start() must stay
// open until stop() has returned.
// Threads: start() and stop() on the thread that opens and closes the recording; noteWritten()
// and takeFailure() from whichever thread writes lines; the file's sync() runs on the syncer's
// own thread, beside the writes (File allows that), never beside the close.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/File.h"

namespace vq {

class RecordingSyncer {
 public:
  static constexpr std::chrono::milliseconds kPeriod{1000};

  RecordingSyncer() = default;
  ~RecordingSyncer() { stop(); }
  RecordingSyncer(const RecordingSyncer&) = delete;
  RecordingSyncer& operator=(const RecordingSyncer&) = delete;

  // Syncs `file` a period after each sync (or after the start) whenever lines were written since.
  void start(platform::File& file);
  // Ends the thread, after a sync that is under way. Does nothing when it is not running.
  void stop();

  // Lines were written since the last sync. Never waits.
  void noteWritten() { written_.store(true, std::memory_order_release); }
  // Whether a sync failed since the last call (the system may have lost lines already written).
  bool takeFailure() { return failed_.exchange(false, std::memory_order_acq_rel); }

 private:
  void run(platform::File& file);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;  // under mutex_
  std::thread thread_;
  std::atomic<bool> written_{false};
  std::atomic<bool> failed_{false};
};

}  // namespace vq
