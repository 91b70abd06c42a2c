/*
 * Takes a broker address apart into TLS flag, user, host and port. parseMqttUrl first checks
 * scheme, ending, user part and port by hand, each with a message of its own, and then lets QUrl
 * validate the whole and decode the parts. The first check that fails sets the error and ends the
 * parse, and later checks rely on the earlier ones having passed.
 */
#include "mqtt/MqttUrl.h"

#include <QString>
#include <QUrl>
#include <algorithm>
#include <cctype>

namespace vq::mqtt {
namespace {

std::string lower(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

std::string MqttUrl::endpoint() const {
  // The port is kept apart from the host, so a colon here means an IPv6 address; without brackets
  // its last group and the port would run together.
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<MqttUrl> parseMqttUrl(const std::string& text, std::string& error) {
  MqttUrl url;
  const std::size_t sep = text.find("://");
  // Text without "://" gets an empty scheme and is refused below, which is why sep + 3 can be used
  // afterwards.
  const std::string scheme = sep == std::string::npos ? std::string() : lower(text.substr(0, sep));
  if (scheme == "mqtts" || scheme == "ssl") {
    url.tls = true;
    url.port = kTlsPort;
  } else if (scheme != "mqtt" && scheme != "tcp") {
    error = "\"" + text +
            "\" is no broker URL (mqtt://[user@]host[:port], mqtts://..., tcp://... or "
            "ssl://...)";
    return std::nullopt;
  }
  // The user info is looked at before QUrl sees the text, so that no message of ours or of
  // QUrl's can repeat a password that was put into it.
  const std::string rest = text.substr(sep + 3);
  const std::size_t end = rest.find_first_of("/?#");
  const std::string authority = rest.substr(0, end);
  if (end != std::string::npos && rest.substr(end) != "/") {
    error = "\"" + text + "\": a broker URL ends after the host and port";
    return std::nullopt;
  }
  const std::size_t at = authority.rfind('@');
  const std::string hostPort = at == std::string::npos ? authority : authority.substr(at + 1);
  if (at != std::string::npos) {
    const std::string user = authority.substr(0, at);
    if (user.find(':') != std::string::npos) {
      // Whatever follows the colon would be a password on the command line, seen by every
      // process list.
      error =
          "a password never goes into the URL: use --mqtt-password-file or "
          "VELQUOR_MQTT_PASSWORD";
      return std::nullopt;
    }
    if (user.empty()) {
      error = "the user name before \"@\" is empty";
      return std::nullopt;
    }
  }
  if (!hostPort.empty() && hostPort[0] == '[' && hostPort.find(']') == std::string::npos) {
    error = "\"" + text + "\": an IPv6 address goes between [ and ]";
    return std::nullopt;
  }
  const std::size_t colon = hostPort.rfind(':');
  // A "]" after the last colon means that the colon belongs to the address: "[::1]" has no port,
  // "[::1]:1883" has 1883.
  const bool hasPort = colon != std::string::npos && hostPort.find(']', colon) == std::string::npos;
  const std::string port = hasPort ? hostPort.substr(colon + 1) : std::string();
  if (hasPort && port.empty()) {
    error = "\"" + text + "\": the port after \":\" is missing";
    return std::nullopt;
  }
  // The order matters: at most five characters, all of them digits, keep std::stol from throwing
  // or overflowing. "70000" gets that far and fails the range test.
  if (hasPort && (port.size() > 5 ||
                  !std::all_of(port.begin(), port.end(),
                               [](unsigned char c) { return std::isdigit(c) != 0; }) ||
                  std::stol(port) < 1 || std::stol(port) > 65535)) {
    error = "\"" + text + "\": the port must be 1 to 65535, not \"" + port + "\"";
    return std::nullopt;
  }

  const QUrl parsed(QString::fromStdString(text), QUrl::StrictMode);
  if (!parsed.isValid()) {
    error = "\"" + text + "\" is no valid URL: " + parsed.errorString().toStdString();
    return std::nullopt;
  }
  // Percent escapes are resolved here, so the user "a%40b" becomes "a@b".
  url.user = parsed.userName(QUrl::FullyDecoded).toStdString();
  url.host = parsed.host(QUrl::FullyDecoded).toStdString();
  if (url.host.empty()) {
    error = "\"" + text + "\" names no host";
    return std::nullopt;
  }
  if (parsed.port() > 0) url.port = parsed.port();
  return url;
}

}  // namespace vq::mqtt
