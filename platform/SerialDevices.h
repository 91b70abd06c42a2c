#pragma once
// The serial devices present on this machine, for choosing a port's device path. Reads the
// directories only, opens no device. Any thread.

#include <string>
#include <vector>

namespace vq::platform {

struct SerialDevice {
  std::string path;    // what to store as the port's path
  std::string target;  // the device a /dev/serial/by-id link leads to; else the same as `path`
  bool operator==(const SerialDevice&) const = default;
};

// /dev/serial/by-id/* first (names that stay put when adapters are plugged in another order),
// then /dev/ttyUSB*, /dev/ttyACM* and /dev/ttyS*, each group in number order. A ttyS node is
// left out when the kernel says no UART is behind it (type 0 in /sys/class/tty/ttySN/type).
std::vector<SerialDevice> listSerialDevices();

// The same under other roots, for tests.
std::vector<SerialDevice> listSerialDevices(const std::string& devDir, const std::string& sysTtyDir);

}  // namespace vq::platform
