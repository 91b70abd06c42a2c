#pragma once
// One message for the broker. A plain value type.

#include <string>

namespace vq::mqtt {

struct MqttMessage {
  std::string topic;
  std::string payload;
  bool retain = false;
};

}  // namespace vq::mqtt
