#pragma once
// The serial devices present on this machine, for choosing a port's device path. Reads the
// directories only, opens no device. Any thread.

#include <string>
#include <vector>

namespace vq::platform {

struct SerialDevice {
  std::string path;       // what to store as the port's path
  std::string target;     // the device a /dev/serial/by-id link leads to; else the same as `path`
  std::string byId = {};  // a node's own /dev/serial/by-id/ name, where it has one
  // A USB adapter's identity from the device database (libudev), empty for other devices and in
  // a build without libudev.
  std::string vendorId = {}, productId = {};  // "0403", "6001"
  std::string vendor = {}, product = {};      // "FTDI", "FT232R USB UART"
  std::string serial = {};                    // "A50285BI"
  bool operator==(const SerialDevice&) const = default;
};

// "FTDI FT232R USB UART (0403:6001), serial A50285BI"; empty without a USB identity.
std::string usbDescription(const SerialDevice& device);

// /dev/serial/by-id/* first (names that stay put when adapters are plugged in another order),
// then /dev/ttyUSB*, /dev/ttyACM* and /dev/ttyS*, each group in number order. A ttyS node is
// left out when the kernel says no UART is behind it (type 0 in /sys/class/tty/ttySN/type).
std::vector<SerialDevice> listSerialDevices();

// Fills in the USB identity of each device that has one, looked up by its target's name (libudev:
// the database's names, else the USB device's own attributes). Nothing in a build without it.
void addUsbIdentities(std::vector<SerialDevice>& devices);
bool usbIdentitiesBuilt();

// The same under other roots, for tests: without the USB identities, which come from the
// machine's own device database.
std::vector<SerialDevice> listSerialDevices(const std::string& devDir,
                                            const std::string& sysTtyDir);

// Who may use a device, as far as the file's owner, group and mode tell: for saying why an open
// was refused and what would allow it. Looks at the path only (the link's target for a link).
struct DeviceAccess {
  bool known = false;  // the path could be looked at; nothing else is set otherwise
  std::string owner;   // user name, or the number when the user database has none
  std::string group;
  std::string mode;                // as ls shows it: "crw-rw----"
  bool ownedByUser = false;        // the program's effective user owns it
  bool groupMayReadWrite = false;  // the group has read and write permission
  bool groupIsRoot = false;        // group id 0
  bool userHasGroup = false;       // the program runs with that group now
  bool userListedInGroup = false;  // the group database lists the user in it: a new login has it
};
DeviceAccess deviceAccess(const std::string& path);

}  // namespace vq::platform
