#pragma once
// Where the publisher's messages go: the broker connection, or a test's list.

#include <utility>
#include <vector>

#include "mqtt/MqttMessage.h"

namespace vq::mqtt {

class MqttSink {
 public:
  virtual ~MqttSink() = default;
  // Must not block (the caller is the user-interface thread).
  virtual void publish(MqttMessage message) = 0;
  // The messages of one sample at once (one hand-over instead of one per message).
  virtual void publishAll(std::vector<MqttMessage>& messages) {
    for (MqttMessage& m : messages) publish(std::move(m));
    messages.clear();
  }
  // Kept by the broker for later subscribers; the newest per topic counts.
  virtual void publishRetained(MqttMessage message) = 0;
};

}  // namespace vq::mqtt
