#pragma once
// The engine's events as the windows' messages: which window hears what, and whether the engine
// waits for it. The one place that knows both sides.

#include "core/SessionEvents.h"
#include "displays/WindowId.h"
#include "platform/MessageBus.h"

namespace vq {

class ViewRouter : public SessionEvents {
 public:
  explicit ViewRouter(platform::MessageBus& bus) : bus_(bus) {}
  void notify(const SessionEvent& event) override;

 private:
  platform::MessageBus& bus_;
};

}  // namespace vq
