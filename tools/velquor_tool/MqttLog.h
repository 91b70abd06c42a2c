#pragma once
// velquor-tool log --mqtt URL: the options of one run and its link to the broker (MqttLink),
// which observes the measurement session and prints its lines through `say`; the log command
// ends it after Stop.
//
// Threads: the user-interface thread; `say` is also called from the client's threads and must
// be thread-safe.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mqtt/MqttLink.h"
#include "mqtt/MqttPayload.h"
#include "mqtt/MqttQueue.h"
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
  std::string discovery;         // Home Assistant discovery prefix; empty: none
  bool removeDiscovery = false;  // --mqtt-discovery-remove
  bool optional = false;         // --mqtt-optional: broker trouble does not fail the run
  bool given = false;            // any --mqtt* option
};

// Takes the --mqtt* options out of `args`; false with `error` for a bad one.
bool takeMqttOptions(std::vector<std::string>& args, MqttOptions& options, std::string& error);

// What `path` is when it exists and is no regular file ("not a regular file but a named pipe
// (FIFO)"); empty otherwise.
std::string notRegular(const std::string& path);

// The password for url's user: --mqtt-password-file (its first line) or VELQUOR_MQTT_PASSWORD.
// False with `error` when a user has none, or a password file is given without a user.
bool mqttPassword(const mqtt::MqttUrl& url, const std::optional<std::string>& passwordFile,
                  std::string& password, std::string& error);

// The link of one run; null without --mqtt, or with `error` set when the options cannot work.
// After Stop the log command calls its stopped().
std::unique_ptr<mqtt::MqttLink> startMqttLog(const MqttOptions& options, Language lang,
                                             mqtt::MqttLink::Say say, std::string& error);

}  // namespace vq::tool
