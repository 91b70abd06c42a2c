#pragma once
// The topic names of the publisher: P/S/port/N, P/S/graph/G (and their /value), P/S/status and
// P/S/meta for prefix P and station S. Pure, any thread.

#include <string>

#include "core/TableSizes.h"

namespace vq::mqtt {

inline constexpr const char* kDefaultPrefix = "velquor";

// The topic names of one station, made once.
class MqttTopics {
 public:
  MqttTopics(const std::string& prefix, const std::string& station);
  // port 0..3, graph 0..7 (shown as 1..4 and 1..8).
  const std::string& port(int p) const { return port_[p]; }
  const std::string& portValue(int p) const { return portValue_[p]; }
  const std::string& graph(int g) const { return graph_[g]; }
  const std::string& graphValue(int g) const { return graphValue_[g]; }
  const std::string& status() const { return status_; }
  const std::string& meta() const { return meta_; }

 private:
  std::string port_[kPortCount], portValue_[kPortCount];
  std::string graph_[kGraphCount], graphValue_[kGraphCount];
  std::string status_, meta_;
};

// Empty when `name` may stand as the prefix (which may have levels: "lab/velquor") or the station
// (one level) of a topic; else what is wrong with it.
std::string topicPartError(const std::string& name, bool isStation);

}  // namespace vq::mqtt
