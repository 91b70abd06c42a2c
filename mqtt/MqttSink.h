#pragma once
// Where the publisher's messages go: the broker connection, or a test's list.

#include "mqtt/MqttMessage.h"

namespace vq::mqtt {

class MqttSink {
 public:
  virtual ~MqttSink() = default;
  // Must not block (the caller is the user-interface thread).
  virtual void publish(MqttMessage message) = 0;
  // Kept by the broker for later subscribers; the newest per topic counts.
  virtual void publishRetained(MqttMessage message) = 0;
};

}  // namespace vq::mqtt
