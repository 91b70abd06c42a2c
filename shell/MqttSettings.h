#pragma once
// The program's broker settings, kept in the profile beside the others, and the password that
// the user asked to keep: in a file of its own that only the user may read, never in the
// profile.
//
// Threads: user-interface thread.

#include <optional>
#include <string>

#include "platform/ProfileStore.h"

namespace vq {

struct MqttSettings {
  bool enabled = false;
  std::string broker;  // mqtt://[user@]host[:port] or mqtts://...
  std::string prefix = "velquor";
  std::string station;  // empty: the host name
  int qos = 1;
  std::string caFile;
  bool keepPassword = false;
  bool operator==(const MqttSettings&) const = default;
};

// What the profile holds; the defaults for what it does not.
MqttSettings loadMqttSettings(platform::ProfileStore& profile);
bool saveMqttSettings(platform::ProfileStore& profile, const MqttSettings& settings);

// The kept password, or nothing when there is none (or it cannot be read).
std::optional<std::string> readKeptPassword(const std::string& path);
// Writes the password with permissions for the user alone; false with `error` (the system's
// words) when it cannot.
bool keepPassword(const std::string& path, const std::string& password, std::string& error);
void forgetPassword(const std::string& path);

}  // namespace vq
