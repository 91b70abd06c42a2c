/*
 * Keeps each SCPI port's settings as one profile value and lets a command-line argument replace
 * those of a single port. Port indexes count from 0 in the code and from 1 in value names,
 * messages and arguments.
 */
#include "shell/ScpiProfile.h"

#include "platform/PortPaths.h"

namespace vq {

std::string scpiValueName(int port) { return "Scpi" + std::to_string(port + 1); }

scpi::PortSettings loadScpiSettings(platform::ProfileStore& store, std::string& error) {
  scpi::PortSettings out{};
  error.clear();
  for (int p = 0; p < kPortCount; ++p) {
    const std::string value = store.read(platform::kProfileSection, scpiValueName(p));
    std::string reason;
    // An empty value is no error and is not parsed. Reasons from several ports are joined with ";
    // ", each led by its value name.
    if (!value.empty() && !scpi::parseSettings(value, out[p], reason))
      error += (error.empty() ? "" : "; ") + scpiValueName(p) + ": " + reason;
  }
  return out;
}

bool saveScpiSettings(platform::ProfileStore& store, const scpi::PortSettings& settings) {
  bool ok = true;
  for (int p = 0; p < kPortCount; ++p) {
    const std::string value = scpi::encodeSettings(settings[p]);
    if (store.read(platform::kProfileSection, scpiValueName(p)) == value) continue;
    ok = store.write(platform::kProfileSection, scpiValueName(p), value) && ok;
  }
  return ok;
}

bool applyScpiArgument(const std::string& argument, scpi::PortSettings& settings,
                       std::string& error) {
  const std::size_t colon = argument.find(':');
  const std::string number = argument.substr(0, colon);
  // The colon needs its own test: for "2" without one, substr returns the whole text, which would
  // pass as a port number. The length is tested before number[0] is read.
  if (colon == std::string::npos || number.size() != 1 || number[0] < '1' ||
      number[0] > '0' + kPortCount) {
    error = "--scpi needs N:SETTINGS with N 1 to 4 (1:function=vdc,range=auto), not \"" + argument +
            "\"";
    return false;
  }
  const int port = number[0] - '1';
  std::string reason;
  // Only the first colon divides the argument, so later ones belong to the settings text;
  // "2:function=vdc" sets index 1.
  if (!scpi::parseSettings(argument.substr(colon + 1), settings[port], reason)) {
    error = "--scpi " + number + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace vq
