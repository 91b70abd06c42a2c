#pragma once
// UiTimer on a QTimer: the tick runs from the Qt event loop of the user-interface thread.
// Ownership and threads: owned by the application; user-interface thread only.

#include <QTimer>
#include <functional>

#include "platform/UiTimer.h"

namespace vq::platform {

class QtUiTimer : public UiTimer {
 public:
  QtUiTimer();
  bool start(int periodMs, std::function<void()> tick) override;
  bool stop() override;
  bool running() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> tick_;
};

}  // namespace vq::platform
