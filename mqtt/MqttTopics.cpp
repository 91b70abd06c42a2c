/*
 * Joins prefix and station into the full topic strings once, in the constructor, so that the
 * getters can hand out references. The constructor checks nothing itself; topicPartError is the
 * separate test for both parts.
 */
#include "mqtt/MqttTopics.h"

namespace vq::mqtt {

MqttTopics::MqttTopics(const std::string& prefix, const std::string& station) {
  const std::string base = prefix + "/" + station + "/";
  for (int p = 0; p < kPortCount; ++p) {
    // Indexes count from 0 and topics from 1: prefix "lab", station "s1" and p = 0 give
    // "lab/s1/port/1".
    port_[p] = base + "port/" + std::to_string(p + 1);
    portValue_[p] = port_[p] + "/value";
  }
  for (int g = 0; g < kGraphCount; ++g) {
    graph_[g] = base + "graph/" + std::to_string(g + 1);
    graphValue_[g] = graph_[g] + "/value";
  }
  status_ = base + "status";
  meta_ = base + "meta";
}

std::string topicPartError(const std::string& name, bool isStation) {
  if (name.empty()) return "is empty";
  if (name.find_first_of("+#") != std::string::npos)
    return "must not hold \"+\" or \"#\" (they are wildcards)";
  if (isStation && name.find('/') != std::string::npos)
    return "must be one topic level, without \"/\"";
  // front() and back() need the test for an empty name above.
  if (name.front() == '/' || name.back() == '/' || name.find("//") != std::string::npos)
    return "must not begin or end with \"/\" nor hold an empty level";
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return "must not hold control characters";
  return {};
}

}  // namespace vq::mqtt
