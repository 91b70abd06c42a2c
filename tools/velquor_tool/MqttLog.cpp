/*
 * Turns the --mqtt* words of a command line into a running broker link. Parsing comes first and
 * leaves the other arguments for the caller; starting then works from the filled options alone: it
 * parses the URL, finds the password, checks the CA file and the station, and hands the collected
 * settings to the link. Failures come back as an English text in `error`, and the first one ends
 * the work. Files named by the user are checked for their kind before use.
 */
#include "tools/velquor_tool/MqttLog.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "mqtt/MqttTexts.h"
#include "platform/RegularFile.h"
#include "tools/velquor_tool/Args.h"

namespace vq::tool {

// Words are sorted into `rest` and `args` is replaced only at the end, so a failed call leaves
// `args` as it was, though `o` may already hold the options read before the bad one.
bool takeMqttOptions(std::vector<std::string>& args, MqttOptions& o, std::string& error) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--mqtt", 0) != 0) {
      rest.push_back(a);
      continue;
    }
    // The value is optional, so it must be joined with "=": in "--mqtt-discovery ha" the word "ha"
    // is not taken and stays in `rest`.
    if (a == "--mqtt-discovery" || a.rfind("--mqtt-discovery=", 0) == 0) {
      o.given = true;
      // "--mqtt-discovery=" has 17 characters, so "--mqtt-discovery=ha" (19) gives "ha"; with
      // nothing after the "=" the default prefix is used.
      o.discovery = a.size() > 17 ? a.substr(17) : std::string(mqtt::kDiscoveryPrefix);
      if (const std::string why = mqtt::topicPartError(o.discovery, false); !why.empty()) {
        error = "--mqtt-discovery \"" + o.discovery + "\" " + why;
        return false;
      }
      continue;
    }
    if (a == "--mqtt-discovery-remove" || a == "--mqtt-optional") {
      o.given = true;
      (a == "--mqtt-optional" ? o.optional : o.removeDiscovery) = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      error = a + " needs a value";
      return false;
    }
    // Advancing `i` here keeps the value from being read as an argument of its own, even when it
    // begins with "--".
    const std::string& v = args[++i];
    o.given = true;
    if (a == "--mqtt") {
      o.url = v;
    } else if (a == "--mqtt-prefix") {
      if (const std::string why = mqtt::topicPartError(v, false); !why.empty()) {
        error = "--mqtt-prefix \"" + v + "\" " + why;
        return false;
      }
      o.prefix = v;
    } else if (a == "--mqtt-station") {
      if (const std::string why = mqtt::topicPartError(v, true); !why.empty()) {
        error = "--mqtt-station \"" + v + "\" " + why;
        return false;
      }
      o.station = v;
    } else if (a == "--mqtt-qos") {
      if (v != "0" && v != "1") {
        error = "--mqtt-qos needs 0 or 1, not \"" + v + "\"";
        return false;
      }
      o.qos = v == "1" ? 1 : 0;
    } else if (a == "--mqtt-cafile") {
      o.caFile = v;
    } else if (a == "--mqtt-password-file") {
      o.passwordFile = v;
    } else if (a == "--mqtt-queue") {
      const std::optional<long long> n = parseInteger(v, 1, 100'000'000);
      if (!n) {
        error = "--mqtt-queue needs a number of messages from 1 to 100000000, not \"" + v + "\"";
        return false;
      }
      // The range check above makes this cast lossless.
      o.queue = static_cast<std::size_t>(*n);
    } else {
      error = "unknown argument \"" + a + "\"";
      return false;
    }
  }
  // Checked after the loop, so that the options may come in any order, --mqtt last included.
  if (o.given && !o.url) {
    error = "the --mqtt-* options go with --mqtt URL";
    return false;
  }
  if (o.removeDiscovery && o.discovery.empty()) {
    error = "--mqtt-discovery-remove goes with --mqtt-discovery";
    return false;
  }
  args = std::move(rest);
  return true;
}

// A missing file passes as well, which leaves its error to whoever opens it.
std::string notRegular(const std::string& path) {
  const platform::FileKind kind = platform::fileKindOf(path);
  if (kind == platform::FileKind::Regular || kind == platform::FileKind::Missing) return {};
  return platform::notRegularFileText(kind, Language::English);
}

// Without a user, `password` stays untouched and the environment is not consulted. With one, a
// given password file decides alone: if it fails, the environment variable is no fallback.
bool mqttPassword(const mqtt::MqttUrl& url, const std::optional<std::string>& passwordFile,
                  std::string& password, std::string& error) {
  if (url.user.empty()) {
    if (passwordFile) {
      error = "--mqtt-password-file needs a user in the URL (mqtt://user@host)";
      return false;
    }
    return true;
  }
  if (passwordFile && *passwordFile == "-") {
    std::getline(std::cin, password);
    // getline drops only the '\n', so a line ending in "\r\n" would leave '\r' as part of the
    // password. Other blanks are kept.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) {
      error = "standard input holds no password on its first line";
      return false;
    }
    return true;
  }
  if (passwordFile) {
    // A FIFO would hold the start until something writes into it.
    if (const std::string why = notRegular(*passwordFile); !why.empty()) {
      error = "the password file " + *passwordFile + " is " + why;
      return false;
    }
    // Opened only after the kind check; a missing file gets this far and is reported with the
    // system's reason.
    std::ifstream in(*passwordFile);
    if (!in) {
      error = "the password file " + *passwordFile + " cannot be read: " + std::strerror(errno);
      return false;
    }
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) {
      error = "the password file " + *passwordFile + " holds no password on its first line";
      return false;
    }
    return true;
  }
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("VELQUOR_MQTT_PASSWORD"); env != nullptr && *env != '\0') {
    password = env;
    return true;
  }
  error = "the user " + url.user +
          " needs a password: --mqtt-password-file F or the environment variable "
          "VELQUOR_MQTT_PASSWORD";
  return false;
}

// `error` is not cleared here, so the caller must pass it empty to tell a run without --mqtt from
// a failure. `optional` plays no part: errors are reported the same with or without it.
std::unique_ptr<mqtt::MqttLink> startMqttLog(const MqttOptions& o, Language lang,
                                             mqtt::MqttLink::Say say, std::string& error) {
  if (!o.url) return nullptr;
  const std::optional<mqtt::MqttUrl> url = mqtt::parseMqttUrl(*o.url, error);
  if (!url) return nullptr;
  mqtt::MqttLinkSettings settings;
  settings.url = *url;
  if (!mqttPassword(*url, o.passwordFile, settings.password, error)) return nullptr;
  if (!o.caFile.empty() && !url->tls) {
    error = "--mqtt-cafile goes with an mqtts:// URL";
    return nullptr;
  }
  // The path is empty when no CA file was given; whatever the check says about it is then ignored.
  if (const std::string why = notRegular(o.caFile); !o.caFile.empty() && !why.empty()) {
    error = "the CA file " + o.caFile + " is " + why;
    return nullptr;
  }
  if (o.station) {
    settings.station = *o.station;
  } else {
    settings.station = mqtt::hostStation(error);
    if (settings.station.empty()) {
      // Appends to the reason hostStation left in `error`, so the user sees both the cause and the
      // way out.
      error += ": give --mqtt-station S";
      return nullptr;
    }
  }
  settings.caFile = o.caFile;
  settings.prefix = o.prefix;
  settings.qos = o.qos;
  settings.queueBound = o.queue;
  settings.discoveryPrefix = o.discovery;
  settings.removeDiscovery = o.removeDiscovery;
  return mqtt::MqttLink::start(settings, lang, std::move(say), error);
}

}  // namespace vq::tool
