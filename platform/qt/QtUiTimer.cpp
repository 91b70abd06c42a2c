#include "platform/qt/QtUiTimer.h"

namespace vq::platform {

QtUiTimer::QtUiTimer() {
  // Poll periods are given in milliseconds; a coarse timer could drift by 5 %.
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // A tick may restart the timer with a new callback: call a copy.
    if (auto tick = tick_) tick();
  });
}

bool QtUiTimer::start(int periodMs, std::function<void()> tick) {
  if (periodMs <= 0 || !tick) return false;
  tick_ = std::move(tick);
  timer_.start(periodMs);
  return timer_.isActive();
}

bool QtUiTimer::stop() {
  const bool wasRunning = timer_.isActive();
  timer_.stop();
  return wasRunning;
}

}  // namespace vq::platform
