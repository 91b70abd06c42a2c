#pragma once
// One front end's link to a broker: the client connection and the publisher of a measurement
// session's samples, and one line of text for each change of the connection (connected, away,
// refused, back, messages dropped), in the front end's language. `velquor-tool log` prints the
// lines; the program shows them in its status bar.
//
// Threads: the observer calls and stopped() on the user-interface thread; `say` is called from
// the client's threads as well and must be thread-safe.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "acquisition/SampleObserver.h"
#include "mqtt/MqttClient.h"
#include "mqtt/MqttPayload.h"
#include "mqtt/MqttPublisher.h"
#include "mqtt/MqttUrl.h"
#include "platform/Language.h"

namespace vq::mqtt {

struct MqttLinkSettings {
  MqttUrl url;
  std::string password;  // for url.user
  std::string caFile;
  std::string prefix = kDefaultPrefix;
  std::string station;
  int qos = 1;
  std::size_t queueBound = kDefaultQueueBound;
  std::string discoveryPrefix;   // Home Assistant discovery configs under it; empty: none
  bool removeDiscovery = false;  // and removed again at a clean end
};

// The host name as a station name; empty with `error` when it cannot be one.
std::string hostStation(std::string& error);

class MqttLink final : public SampleObserver {
 public:
  // `trouble`: the line reports a fault (a broker away, messages lost), not progress.
  using Say = std::function<void(const std::string& text, bool trouble)>;
  // Null with `error` (English) when the client cannot start (a CA file that is not there).
  static std::unique_ptr<MqttLink> start(const MqttLinkSettings& settings, Language lang, Say say,
                                         std::string& error);

  void onSample(const Tables& tables, const SampleRecord& sample) override;
  void onSeriesMarker(const Tables& tables, int32_t intervalMs) override {
    publisher_.onSeriesMarker(tables, intervalMs);
  }
  void onMeasurementChanged(const Tables& tables, bool running, int32_t updateRateMs) override {
    publisher_.onMeasurementChanged(tables, running, updateRateMs);
  }
  // After Stop: the last messages go out (at most `drainFor` while connected), the counts of
  // dropped and undelivered messages are said, and the connection ends.
  void stopped(std::chrono::milliseconds drainFor);
  void setIdentities(std::function<PortIdentities()> identities) {
    publisher_.setIdentities(std::move(identities));
  }

  bool connected() const { return client_.connected(); }
  // After stopped(): the broker was reached and took every message of the run.
  bool deliveredAll() const { return reached_.load() && lost_ == 0; }
  bool reached() const { return reached_.load(); }
  const std::string& endpoint() const { return endpoint_; }

 private:
  MqttLink(MqttClientConfig config, const MqttLinkSettings& settings, Language lang, Say say);
  void onEvent(const MqttEvent& event);

  Language lang_;
  Say say_;
  std::string endpoint_;
  std::string station_;
  std::size_t bound_;
  MqttClient client_;
  MqttPublisher publisher_;
  bool dropReported_ = false;
  bool stopped_ = false;
  bool removeDiscovery_ = false;
  std::atomic<bool> reached_{false};
  uint64_t lost_ = 0;  // dropped and undelivered, counted at the end
};

}  // namespace vq::mqtt
