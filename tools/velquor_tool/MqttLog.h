#pragma once
// velquor-tool log --mqtt URL: the options, the broker connection and the publisher of one run,
// and the lines the run prints about the broker. It observes the measurement session; the log
// command ends it after Stop.
//
// Threads: the user-interface thread; the lines about the broker may come from the client's
// threads (through `say`, which must be thread-safe).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/SampleObserver.h"
#include "core/Tables.h"
#include "mqtt/MqttClient.h"
#include "mqtt/MqttPublisher.h"
#include "platform/Language.h"

namespace vq::tool {

struct MqttOptions {
  std::optional<std::string> url;
  std::string prefix = mqtt::kDefaultPrefix;
  std::optional<std::string> station;
  int qos = 1;
  std::string caFile;
  std::optional<std::string> passwordFile;
  std::size_t queue = mqtt::kDefaultQueueBound;
  bool given = false;  // any --mqtt* option
};

// Takes the --mqtt* options out of `args`; false with `error` for a bad one.
bool takeMqttOptions(std::vector<std::string>& args, MqttOptions& options, std::string& error);

// The password for url's user: --mqtt-password-file (its first line) or VELQUOR_MQTT_PASSWORD.
// False with `error` when a user has none, or a password file is given without a user.
bool mqttPassword(const mqtt::MqttUrl& url, const std::optional<std::string>& passwordFile,
                  std::string& password, std::string& error);

class MqttLog final : public SampleObserver {
 public:
  using Say = std::function<void(const std::string&)>;
  // Null without --mqtt, or with `error` set when the options cannot work.
  static std::unique_ptr<MqttLog> create(const MqttOptions& options, Language lang, Say say,
                                         std::string& error);

  void onSample(const Tables& tables, const SampleRecord& sample) override;
  void onSeriesMarker(const Tables& tables, int32_t intervalMs) override {
    publisher_.onSeriesMarker(tables, intervalMs);
  }
  void onMeasurementChanged(const Tables& tables, bool running, int32_t updateRateMs) override {
    publisher_.onMeasurementChanged(tables, running, updateRateMs);
  }
  // After Stop: the last messages go out (a short wait while connected) and the counts of
  // dropped and undelivered messages are printed.
  void stopped();

 private:
  MqttLog(mqtt::MqttClientConfig config, const std::string& prefix, const std::string& station,
          Language lang, Say say);
  void onEvent(const mqtt::MqttEvent& event);

  Language lang_;
  Say say_;
  std::string endpoint_;
  std::string station_;
  std::size_t bound_;
  mqtt::MqttClient client_;
  mqtt::MqttPublisher publisher_;
  bool dropReported_ = false;
};

}  // namespace vq::tool
