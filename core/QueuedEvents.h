#pragma once
// A sink that hands every event to one function on the executor's thread, in the order raised:
// for a front end whose handling is not thread-safe (the headless tools print and count there).

#include <functional>
#include <utility>

#include "core/SessionEvents.h"
#include "platform/Executor.h"

namespace vq {

class QueuedEvents final : public SessionEvents {
 public:
  QueuedEvents(platform::Executor& executor, std::function<void(const SessionEvent&)> handle)
      : executor_(executor), handle_(std::move(handle)) {}
  // On the executor's thread, after every sender is gone: what has not run is dropped.
  ~QueuedEvents() override { executor_.cancel(this); }
  QueuedEvents(const QueuedEvents&) = delete;
  QueuedEvents& operator=(const QueuedEvents&) = delete;

  void notify(const SessionEvent& event) override {
    executor_.post(this, [this, event] { handle_(event); });
  }

 private:
  platform::Executor& executor_;
  std::function<void(const SessionEvent&)> handle_;
};

}  // namespace vq
