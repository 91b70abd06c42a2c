/*
 * Moves the broker settings between a MqttSettings and seven named text values in one profile
 * section, and hands the password to the secret-file functions. Loading and saving share the same
 * names and the same "1" or "0" form for switches, so what one writes the other finds.
 */
#include "shell/MqttSettings.h"

#include "platform/SecretFile.h"
#include "shell/Settings.h"

namespace vq {

namespace {

constexpr const char* kEnabled = "MqttPublish";
constexpr const char* kBroker = "MqttBroker";
constexpr const char* kPrefix = "MqttPrefix";
constexpr const char* kStation = "MqttStation";
constexpr const char* kQos = "MqttQos";
constexpr const char* kCaFile = "MqttCaFile";
constexpr const char* kKeep = "MqttKeepPassword";

}  // namespace

MqttSettings loadMqttSettings(platform::ProfileStore& profile) {
  MqttSettings s;
  auto read = [&](const char* name, const std::string& fallback) {
    return profile.read(kProfileSection, name, fallback);
  };
  s.enabled = read(kEnabled, "0") == "1";
  s.broker = read(kBroker, "");
  s.prefix = read(kPrefix, s.prefix);
  // A prefix stored as empty text also gets the default of a fresh MqttSettings, "velquor".
  if (s.prefix.empty()) s.prefix = MqttSettings{}.prefix;
  s.station = read(kStation, "");
  // Text other than "0" gives 1, so a stored "2" loads as 1.
  s.qos = read(kQos, "1") == "0" ? 0 : 1;
  s.caFile = read(kCaFile, "");
  s.keepPassword = read(kKeep, "0") == "1";
  return s;
}

bool saveMqttSettings(platform::ProfileStore& profile, const MqttSettings& s) {
  auto write = [&](const char* name, const std::string& value) {
    return profile.write(kProfileSection, name, value);
  };
  bool ok = write(kEnabled, s.enabled ? "1" : "0");
  // The write stands left of `&& ok`, so it runs even after an earlier one failed; the other way
  // round, one failure would skip the rest.
  ok = write(kBroker, s.broker) && ok;
  ok = write(kPrefix, s.prefix) && ok;
  ok = write(kStation, s.station) && ok;
  ok = write(kQos, s.qos == 0 ? "0" : "1") && ok;
  ok = write(kCaFile, s.caFile) && ok;
  ok = write(kKeep, s.keepPassword ? "1" : "0") && ok;
  return ok;
}

std::optional<std::string> readKeptPassword(const std::string& path) {
  return platform::readSecretLine(path);
}

bool keepPassword(const std::string& path, const std::string& password, std::string& error) {
  return platform::writeSecretLine(path, password, error);
}

void forgetPassword(const std::string& path) { platform::removeSecret(path); }

}  // namespace vq
