#pragma once
// What the publishing client and the subscriber set up alike on a new libmosquitto instance: the
// library, the CA file check, the client id, TCP_NODELAY, the user and TLS.

#include <string>

#include "mqtt/MqttUrl.h"

struct mosquitto;

namespace vq::mqtt {

struct MosquittoSettings {
  const MqttUrl& url;
  const std::string& password;  // used with url.user
  const std::string& caFile;    // mqtts: the certificate authority; empty: the system's
  const std::string& clientId;  // empty: one of libmosquitto's
  bool tcpNoDelay;
};

// The instance, with `self` for its callbacks; null with `error` (English) when the settings
// cannot work (a CA file that cannot be read, TLS that cannot be set up).
mosquitto* newMosquitto(const MosquittoSettings& settings, void* self, std::string& error);

}  // namespace vq::mqtt
