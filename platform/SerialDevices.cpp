#include "platform/SerialDevices.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace vq::platform {

namespace {

namespace fs = std::filesystem;

// "ttyUSB10" after "ttyUSB9": by the name without its number, then by the number.
bool numberOrder(const std::string& a, const std::string& b) {
  const auto split = [](const std::string& s) {
    std::size_t digits = s.size();
    while (digits > 0 && s[digits - 1] >= '0' && s[digits - 1] <= '9') --digits;
    std::size_t first = digits;
    while (first + 1 < s.size() && s[first] == '0') ++first;  // leading zeros
    return std::make_tuple(s.substr(0, digits), s.size() - first, s.substr(first));
  };
  const auto sa = split(a);
  const auto sb = split(b);
  return sa != sb ? sa < sb : a < b;
}

std::vector<std::string> namesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end(), numberOrder);
  return names;
}

bool uartPresent(const fs::path& sysTtyDir, const std::string& name) {
  std::ifstream type(sysTtyDir / name / "type");
  int value = -1;
  if (!(type >> value)) return true;  // nothing to tell: take the node as it is
  return value != 0;
}

}  // namespace

std::vector<SerialDevice> listSerialDevices(const std::string& devDir,
                                            const std::string& sysTtyDir) {
  std::vector<SerialDevice> devices;
  std::error_code ec;
  const fs::path byId = fs::path(devDir) / "serial" / "by-id";
  std::vector<std::string> links;
  for (fs::directory_iterator it(byId, ec), end; !ec && it != end; it.increment(ec)) {
    links.push_back(it->path().filename().string());
  }
  std::sort(links.begin(), links.end());
  for (const std::string& name : links) {
    std::error_code linkError;
    const fs::path target = fs::canonical(byId / name, linkError);
    if (linkError) continue;  // a link left behind by an unplugged adapter
    devices.push_back({(byId / name).string(), target.string()});
  }
  for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
    for (const std::string& name : namesStartingWith(devDir, prefix)) {
      if (std::string(prefix) == "ttyS" && !uartPresent(sysTtyDir, name)) continue;
      const std::string path = (fs::path(devDir) / name).string();
      devices.push_back({path, path});
    }
  }
  return devices;
}

std::vector<SerialDevice> listSerialDevices() {
  return listSerialDevices("/dev", "/sys/class/tty");
}

}  // namespace vq::platform
