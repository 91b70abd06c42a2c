/*
 * Lists serial ports, adds what udev knows of their USB adapters, and gathers the ownership and
 * group facts that decide whether the user may open one. The list holds by-id links first and then
 * the device nodes, so an adapter with a link appears under both names, and the node entry refers
 * to the link. USB details are looked up by the resolved target, which gives both entries the same
 * ones. Failed lookups leave fields empty or at their defaults and do not end the listing.
 */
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

#if VQ_HAVE_LIBUDEV
#include <libudev.h>
#endif

namespace vq::platform {

namespace {

namespace fs = std::filesystem;

// "ttyUSB10" after "ttyUSB9": by the name without its number, then by the number.
bool numberOrder(const std::string& a, const std::string& b) {
  // The key is name, digit count, digits: "ttyUSB9" gives ("ttyUSB", 1, "9") and "ttyUSB10" gives
  // ("ttyUSB", 2, "10"). Comparing the count first makes text order agree with numeric order, and
  // no number is converted that could overflow.
  const auto split = [](const std::string& s) {
    std::size_t digits = s.size();
    while (digits > 0 && s[digits - 1] >= '0' && s[digits - 1] <= '9') --digits;
    // Stops before the last digit, so that "ttyS0" keeps its "0".
    std::size_t first = digits;
    while (first + 1 < s.size() && s[first] == '0') ++first;  // leading zeros
    return std::make_tuple(s.substr(0, digits), s.size() - first, s.substr(first));
  };
  const auto sa = split(a);
  const auto sb = split(b);
  // "ttyS1" and "ttyS01" have equal keys; the whole name then decides, so different names do not
  // count as equal.
  return sa != sb ? sa < sb : a < b;
}

std::vector<std::string> namesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error_code forms a missing folder gives an empty list instead of an exception, and an
  // error on the way keeps the names found so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // At least one digit must follow the prefix and nothing else may: "ttyS" alone and "ttySAC0"
    // are both left out for "ttyS".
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
      // Only ttyS nodes are tested, since they can exist without hardware behind them.
      if (std::string(prefix) == "ttyS" && !uartPresent(sysTtyDir, name)) continue;
      const std::string path = (fs::path(devDir) / name).string();
      SerialDevice node{path, path};
      // Nodes added earlier have path equal to target and so do not count as links. The first link
      // in sorted order wins. Targets are canonical and compared as text, so devDir must itself be
      // free of symbolic links for a match.
      for (const SerialDevice& link : devices)
        if (link.target == path && link.path != path && node.byId.empty()) node.byId = link.path;
      devices.push_back(node);
    }
  }
  return devices;
}

std::vector<SerialDevice> listSerialDevices() {
  std::vector<SerialDevice> devices = listSerialDevices("/dev", "/sys/class/tty");
  addUsbIdentities(devices);
  return devices;
}

std::string usbDescription(const SerialDevice& d) {
  // Without either id the text is empty, even if names are set. With "Maker", "Adapter", 1234,
  // 5678 and serial "A1" it reads "Maker Adapter (1234:5678), serial A1"; without names it starts
  // at the bracket.
  if (d.vendorId.empty() && d.productId.empty()) return {};
  std::string text = d.vendor;
  if (!d.product.empty()) text += (text.empty() ? "" : " ") + d.product;
  text += (text.empty() ? "(" : " (") + d.vendorId + ":" + d.productId + ")";
  if (!d.serial.empty()) text += ", serial " + d.serial;
  return text;
}

#if VQ_HAVE_LIBUDEV
bool usbIdentitiesBuilt() { return true; }

void addUsbIdentities(std::vector<SerialDevice>& devices) {
  udev* context = udev_new();
  if (context == nullptr) return;
  for (SerialDevice& d : devices) {
    const std::string name = fs::path(d.target).filename().string();
    // udev knows the kernel's name, not the by-id link, hence the file name of the target.
    udev_device* tty = udev_device_new_from_subsystem_sysname(context, "tty", name.c_str());
    if (tty == nullptr) continue;
    // The database's names where udevd has filled it in; the USB device's own attributes
    // otherwise (a machine or container without udevd).
    const auto property = [tty](const char* key) {
      const char* v = udev_device_get_property_value(tty, key);
      return v != nullptr ? std::string(v) : std::string();
    };
    // Null for a port that is not on USB; its fields then stay as they were.
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device");
    const auto attribute = [usb](const char* key) {
      const char* v = usb != nullptr ? udev_device_get_sysattr_value(usb, key) : nullptr;
      return v != nullptr ? std::string(v) : std::string();
    };
    const auto first = [](std::string a, std::string b) { return a.empty() ? b : a; };
    if (usb != nullptr) {
      d.vendorId = first(property("ID_VENDOR_ID"), attribute("idVendor"));
      d.productId = first(property("ID_MODEL_ID"), attribute("idProduct"));
      d.vendor = first(property("ID_VENDOR_FROM_DATABASE"), attribute("manufacturer"));
      d.product = first(property("ID_MODEL_FROM_DATABASE"), attribute("product"));
      d.serial = first(property("ID_SERIAL_SHORT"), attribute("serial"));
    }
    udev_device_unref(tty);  // also releases the parent, which it holds
  }
  udev_unref(context);
}
#else
bool usbIdentitiesBuilt() { return false; }
void addUsbIdentities(std::vector<SerialDevice>&) {}
#endif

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
  // Runs from the owner's read bit (8) to the others' execute bit (0), the letter repeating every
  // three: a character device with mode 0660 gives "crw-rw----".
  for (int bit = 8; bit >= 0; --bit) text += (mode & (1u << bit)) ? letters[(8 - bit) % 3] : '-';
  return text;
}

}  // namespace

// If stat fails, the result keeps its defaults and `known` is not set. The checks use the
// effective user and group, which are the ones the kernel goes by when a device is opened.
DeviceAccess deviceAccess(const std::string& path) {
  DeviceAccess a;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return a;
  a.known = true;
  a.mode = modeText(st.st_mode);
  a.ownedByUser = st.st_uid == geteuid();
  // Both bits are needed: 0660 passes, 0640 does not.
  a.groupMayReadWrite = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  a.groupIsRoot = st.st_gid == 0;

  // The reentrant lookups, with buffers that grow as the databases need.
  std::vector<char> buffer(4096);
  std::string userName;
  for (;;) {
    passwd pw{};
    passwd* found = nullptr;
    const int rc = getpwuid_r(st.st_uid, &pw, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry did not fit. The buffer doubles from 4096 bytes up to 1 MiB, and its
    // size carries over to the next two lookups. The names found point into it, so they are copied
    // before it is used again.
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // An id without an entry, as can happen in a container, is shown as its number.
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
    // This asks the group database, while userHasGroup below asks the running process. They differ
    // when the user was added to the group after logging in: listed, but not yet in effect for
    // this session.
    if (found != nullptr && !userName.empty()) {
      for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member)
        if (userName == *member) a.userListedInGroup = true;
    }
    break;
  }

  // Tested separately, because getgroups need not include the effective group.
  a.userHasGroup = getegid() == st.st_gid;
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    // Bounded by what the second call returned; if it failed with -1, the loop does not run.
    for (int i = 0; i < got; ++i)
      if (groups[static_cast<std::size_t>(i)] == st.st_gid) a.userHasGroup = true;
  }
  return a;
}

}  // namespace vq::platform
