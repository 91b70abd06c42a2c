#include "mqtt/MqttUrl.h"

#include <cctype>

namespace vq::mqtt {
namespace {

bool hostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}

}  // namespace

std::string MqttUrl::endpoint() const {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<MqttUrl> parseMqttUrl(const std::string& text, std::string& error) {
  MqttUrl url;
  std::string rest;
  if (text.rfind("mqtt://", 0) == 0) {
    rest = text.substr(7);
  } else if (text.rfind("mqtts://", 0) == 0) {
    rest = text.substr(8);
    url.tls = true;
    url.port = kTlsPort;
  } else {
    error = "\"" + text + "\" is no broker URL (mqtt://[user@]host[:port] or mqtts://...)";
    return std::nullopt;
  }
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (const std::size_t at = rest.rfind('@'); at != std::string::npos) {
    url.user = rest.substr(0, at);
    rest = rest.substr(at + 1);
    if (url.user.find(':') != std::string::npos) {
      // Whatever follows the colon would be a password on the command line, seen by every
      // process list.
      error =
          "a password never goes into the URL: use --mqtt-password-file or "
          "VELQUOR_MQTT_PASSWORD";
      return std::nullopt;
    }
    if (url.user.empty()) {
      error = "the user name before \"@\" is empty";
      return std::nullopt;
    }
  }
  std::string port;
  if (!rest.empty() && rest[0] == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string::npos || close == 1) {
      error = "\"" + text + "\": an IPv6 address goes between [ and ]";
      return std::nullopt;
    }
    url.host = rest.substr(1, close - 1);
    for (char c : url.host) {
      if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != ':' && c != '.') {
        error = "\"" + text + "\": \"" + url.host + "\" is no IPv6 address";
        return std::nullopt;
      }
    }
    rest = rest.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') {
      error = "\"" + text + "\": only a port may follow the host";
      return std::nullopt;
    }
    if (!rest.empty()) port = rest.substr(1);
  } else {
    const std::size_t colon = rest.find(':');
    url.host = rest.substr(0, colon);
    if (colon != std::string::npos) port = rest.substr(colon + 1);
    for (char c : url.host) {
      if (!hostCharacter(c)) {
        error = "\"" + text + "\": \"" + url.host + "\" is no host name";
        return std::nullopt;
      }
    }
    if (colon != std::string::npos && port.empty()) {
      error = "\"" + text + "\": the port after \":\" is missing";
      return std::nullopt;
    }
  }
  if (url.host.empty()) {
    error = "\"" + text + "\" names no host";
    return std::nullopt;
  }
  if (!port.empty()) {
    long n = 0;
    bool digits = port.size() <= 5;
    for (char c : port) {
      digits = digits && std::isdigit(static_cast<unsigned char>(c)) != 0;
      if (digits) n = n * 10 + (c - '0');
    }
    if (!digits || n < 1 || n > 65535) {
      error = "\"" + text + "\": the port must be 1 to 65535, not \"" + port + "\"";
      return std::nullopt;
    }
    url.port = static_cast<int>(n);
  }
  return url;
}

}  // namespace vq::mqtt
