#pragma once
// A fixed set of threads that run one task each, side by side with the caller, for work cut into
// as many parts as there are threads (a playback screen read in pieces, a screen's rows formed
// in slices). run() returns when every part is done.
//
// Ownership: the crew owns its threads; the destructor ends and joins them.
// Threads: run() from one thread at a time; the task must not call run() itself.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vq {

inline constexpr int kMostCrew = 16;

// The threads a crew gets when `asked` (0: one a core) are wanted, at most kMostCrew.
inline int crewSize(int asked) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::min(asked > 0 ? asked : cores, kMostCrew);
}

class Crew {
 public:
  // `threads` counts the caller; throws std::system_error when a thread cannot start.
  explicit Crew(int threads) {
    try {
      for (int i = 1; i < threads; ++i) helpers_.emplace_back([this, i] { serve(i); });
    } catch (...) {
      stop();
      throw;
    }
  }
  ~Crew() { stop(); }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  int size() const { return static_cast<int>(helpers_.size()) + 1; }
  // task(0) on the calling thread, task(i) on helper i.
  void run(const std::function<void(int)>& task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_ = &task;
      pending_ = static_cast<int>(helpers_.size());
      ++round_;
    }
    go_.notify_all();
    task(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    task_ = nullptr;
  }

 private:
  void serve(int index) {
    uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* task = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        go_.wait(lock, [&] { return quit_ || round_ != seen; });
        if (quit_) return;
        seen = round_;
        task = task_;
      }
      (*task)(index);
      std::lock_guard<std::mutex> lock(mutex_);
      if (--pending_ == 0) done_.notify_one();
    }
  }
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    go_.notify_all();
    for (std::thread& t : helpers_) t.join();
    helpers_.clear();
  }

  std::mutex mutex_;
  std::condition_variable go_, done_;
  const std::function<void(int)>* task_ = nullptr;
  uint64_t round_ = 0;
  int pending_ = 0;
  bool quit_ = false;
  std::vector<std::thread> helpers_;
};

}  // namespace vq
