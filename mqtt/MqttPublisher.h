#pragma once
// A measurement session's samples as MQTT messages: per valid port and graph value of a sample a
// JSON message and the plain number, and the retained meta text whenever the meters, the rate or
// a graph's definition or unit changes. It hands everything to its sink and never waits.
//
// Threads: the user-interface thread (it reads the tables as the session calls it).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/SampleObserver.h"
#include "mqtt/MqttPayload.h"
#include "mqtt/MqttSink.h"
#include "platform/Language.h"

namespace vq::mqtt {

class MqttPublisher final : public SampleObserver {
 public:
  MqttPublisher(MqttSink& sink, const std::string& prefix, const std::string& station,
                Language lang);

  // Home Assistant discovery: a retained config under `prefix` for every port and graph in use,
  // sent with the meta text. Empty: none.
  void setDiscovery(const std::string& prefix) { discoveryPrefix_ = prefix; }
  // The identity of each port's meter for the meta (a SCPI meter's *IDN? answer), asked at each
  // change of the measurement; empty: none.
  void setIdentities(std::function<PortIdentities()> identities) {
    identities_ = std::move(identities);
  }
  // Empty retained messages for the configs sent, which remove the sensors from Home Assistant.
  void removeDiscovery();

  void onSample(const Tables& tables, const SampleRecord& sample) override;
  void onSeriesMarker(const Tables& tables, int32_t intervalMs) override;
  void onMeasurementChanged(const Tables& tables, bool running, int32_t updateRateMs) override;

  const MqttTopics& topics() const { return topics_; }
  int32_t series() const { return series_; }

 private:
  // What the meta text is made of, to see cheaply at every sample whether it changed.
  struct MetaKey {
    std::array<int8_t, kPortCount> meters{};
    std::array<std::array<char, 2>, kPortCount> portUnits{};  // unit and mode letter
    std::array<GraphRecord, kGraphCount> graphs{};
    bool running = false;
    int32_t rate = 0;
    PortIdentities identities{};
    bool operator==(const MetaKey& o) const;
  };
  void publishMetaIfChanged(const Tables& tables);
  void publishDiscovery(const Tables& tables);
  void publishValue(const std::string& topic, const std::string& valueTopic,
                    const SampleRecord& sample, float value, const GraphRecord& shownAs);

  MqttSink& sink_;
  std::vector<MqttMessage> batch_;  // one sample's messages
  MqttTopics topics_;
  std::string station_;
  Language lang_;
  int32_t series_ = 0;
  bool running_ = false;
  int32_t rate_ = 0;
  bool metaSent_ = false;
  MetaKey lastMeta_;
  std::function<PortIdentities()> identities_;
  std::string discoveryPrefix_;
  std::vector<std::string> discoveryTopics_;  // the configs sent, retained at the broker
};

}  // namespace vq::mqtt
