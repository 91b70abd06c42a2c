#pragma once
// The user-interface thread's loop of a program without windows (velquor-tool log): it drains a
// MessageQueue whenever something was queued and runs the UiTimers made from it at their
// deadlines, until it is asked to quit.
//
// Ownership and lifetime: the loop is created on the thread that runs it and lives longer than
// the queue's wake-ups (it removes its wake-up from the queue when destroyed) and than every
// timer made from it.
// Threads: run(), makeTimer() and the timers: the loop's thread only. quit() from any thread and
// from a signal handler (it only stores an atomic flag and writes to an eventfd).

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/MessageQueue.h"
#include "platform/UiTimer.h"

namespace vq::platform {

class HeadlessLoop {
 public:
  explicit HeadlessLoop(MessageQueue& queue);
  ~HeadlessLoop();
  HeadlessLoop(const HeadlessLoop&) = delete;
  HeadlessLoop& operator=(const HeadlessLoop&) = delete;

  // A periodic timer driven by this loop. A tick that comes late is not repeated: the next one
  // is one period after it, as with the Qt timer of the windowed program.
  std::unique_ptr<UiTimer> makeTimer();

  // Handles messages and timer ticks until quit(). Returns at once when quit() came before.
  void run();
  // The same, but also returns once `done()` holds (looked at after every round of messages and
  // ticks, and at least every `check`) or `limit` has passed. Returns done().
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                std::chrono::milliseconds check = std::chrono::milliseconds(10));
  // Async-signal-safe.
  void quit();
  bool quitRequested() const { return quit_.load(); }

 private:
  class Timer;
  using Clock = std::chrono::steady_clock;

  void wake();
  void runDueTimers();
  int pollTimeoutMs() const;
  void loop(const std::function<bool()>* done, std::optional<Clock::time_point> end,
            std::chrono::milliseconds check);

  MessageQueue& queue_;
  int wakeFd_ = -1;
  std::atomic<bool> quit_{false};
  std::vector<Timer*> timers_;
  static_assert(std::atomic<bool>::is_always_lock_free, "quit() runs in signal handlers");
};

}  // namespace vq::platform
