#pragma once
// A UiTimer that ticks only when the test says so. It records every start and stop, and can be
// made to refuse starts or stops (as a system out of timers would). Same-thread use, like any
// UiTimer.

#include <functional>
#include <vector>

#include "platform/UiTimer.h"

namespace vq::platform::testing {

class ManualUiTimer : public UiTimer {
 public:
  bool start(int periodMs, std::function<void()> tick) override;
  bool stop() override;
  bool running() const override { return running_; }

  // Runs the callback once when the timer runs; returns whether it did.
  bool fire();

  int periodMs() const { return periodMs_; }
  const std::vector<int>& startedPeriods() const { return starts_; }
  int stopCount() const { return stops_; }

  // Failure knobs: the next `count` starts fail (the timer is then not running).
  void failStarts(int count) { failStarts_ = count; }
  void failStops(bool fail) { failStops_ = fail; }

 private:
  std::function<void()> tick_;
  bool running_ = false;
  int periodMs_ = 0;
  std::vector<int> starts_;
  int stops_ = 0;
  int failStarts_ = 0;
  bool failStops_ = false;
};

}  // namespace vq::platform::testing
