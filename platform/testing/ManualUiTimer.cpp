#include "platform/testing/ManualUiTimer.h"

namespace vq::platform::testing {

bool ManualUiTimer::start(int periodMs, std::function<void()> tick) {
  starts_.push_back(periodMs);
  if (failStarts_ > 0) {
    --failStarts_;
    running_ = false;
    tick_ = nullptr;
    return false;
  }
  tick_ = std::move(tick);
  periodMs_ = periodMs;
  running_ = true;
  return true;
}

bool ManualUiTimer::stop() {
  ++stops_;
  if (failStops_) return false;
  const bool was = running_;
  running_ = false;
  return was;
}

bool ManualUiTimer::fire() {
  if (!running_ || !tick_) return false;
  // A copy: the tick may restart the timer with a new callback.
  auto tick = tick_;
  tick();
  return true;
}

}  // namespace vq::platform::testing
