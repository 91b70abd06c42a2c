#pragma once
// A periodic timer whose callback runs on the user-interface thread.
// UI thread only. Backends: Qt (QTimer), the headless loop of velquor-tool log, and a manual timer
// for tests.

#include <functional>

namespace vq::platform {

class UiTimer {
 public:
  virtual ~UiTimer() = default;
  // (Re)starts the timer with the period; returns false when it cannot be started.
  virtual bool start(int periodMs, std::function<void()> tick) = 0;
  // Returns false when no timer was running.
  virtual bool stop() = 0;
  virtual bool running() const = 0;
};

}  // namespace vq::platform
