#include "platform/SerialDevices.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

namespace {

std::string modeText(mode_t mode) {
  char type = '-';
  if (S_ISCHR(mode)) type = 'c';
  if (S_ISBLK(mode)) type = 'b';
  if (S_ISDIR(mode)) type = 'd';
  if (S_ISFIFO(mode)) type = 'p';
  if (S_ISSOCK(mode)) type = 's';
  std::string text(1, type);
  const char letters[] = "rwx";
  for (int bit = 8; bit >= 0; --bit) text += (mode & (1u << bit)) ? letters[(8 - bit) % 3] : '-';
  return text;
}

}  // namespace

DeviceAccess deviceAccess(const std::string& path) {
  DeviceAccess a;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return a;
  a.known = true;
  a.mode = modeText(st.st_mode);
  a.ownedByUser = st.st_uid == geteuid();
  a.groupMayReadWrite = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  a.groupIsRoot = st.st_gid == 0;

  // The reentrant lookups, with buffers that grow as the databases need.
  std::vector<char> buffer(4096);
  std::string userName;
  for (;;) {
    passwd pw{};
    passwd* found = nullptr;
    const int rc = getpwuid_r(st.st_uid, &pw, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    a.owner = found != nullptr ? found->pw_name : std::to_string(st.st_uid);
    break;
  }
  for (;;) {
    passwd pw{};
    passwd* found = nullptr;
    const int rc = getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (found != nullptr) userName = found->pw_name;
    break;
  }
  for (;;) {
    group gr{};
    group* found = nullptr;
    const int rc = getgrgid_r(st.st_gid, &gr, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    a.group = found != nullptr ? found->gr_name : std::to_string(st.st_gid);
    if (found != nullptr && !userName.empty()) {
      for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member)
        if (userName == *member) a.userListedInGroup = true;
    }
    break;
  }

  a.userHasGroup = getegid() == st.st_gid;
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
      if (groups[static_cast<std::size_t>(i)] == st.st_gid) a.userHasGroup = true;
  }
  return a;
}

}  // namespace vq::platform
