#pragma once
// A broker address as the command line gives it: mqtt://[user@]host[:port] or mqtts://… (TLS).
// A password never stands in the URL; it comes from a file or the environment.
// Pure functions, any thread.

#include <optional>
#include <string>

namespace vq::mqtt {

inline constexpr int kPlainPort = 1883;
inline constexpr int kTlsPort = 8883;

struct MqttUrl {
  bool tls = false;
  std::string user;  // empty: no user name
  std::string host;  // without the brackets of an IPv6 address
  int port = kPlainPort;

  // "host:port" ("[::1]:1883" for an IPv6 address), for the status texts.
  std::string endpoint() const;
};

// Nothing, with `error` saying what is wrong (English, one line), when the text is no such URL.
std::optional<MqttUrl> parseMqttUrl(const std::string& text, std::string& error);

}  // namespace vq::mqtt
