// Listing serial devices, on a made-up /dev and /sys/class/tty.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/SerialDevices.h"

namespace vq::platform {
namespace {

namespace fs = std::filesystem;

class FakeTree {
 public:
  FakeTree() {
    char name[] = "/tmp/vq-devices-XXXXXX";
    root_ = mkdtemp(name) ? fs::path(name) : fs::path();
  }
  ~FakeTree() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  FakeTree(const FakeTree&) = delete;
  FakeTree& operator=(const FakeTree&) = delete;

  std::string dev() const { return (root_ / "dev").string(); }
  std::string sys() const { return (root_ / "sys").string(); }
  void node(const std::string& name) const {
    fs::create_directories(root_ / "dev");
    std::ofstream(root_ / "dev" / name).put('x');
  }
  void uartType(const std::string& name, const char* type) const {
    fs::create_directories(root_ / "sys" / name);
    std::ofstream(root_ / "sys" / name / "type") << type << "\n";
  }
  void byId(const std::string& name, const std::string& target) const {
    fs::create_directories(root_ / "dev" / "serial" / "by-id");
    fs::create_symlink(target, root_ / "dev" / "serial" / "by-id" / name);
  }

 private:
  fs::path root_;
};

TEST(SerialDevices, ListsAdaptersByIdThenNodesInNumberOrder) {
  FakeTree t;
  ASSERT_FALSE(t.dev().empty());
  for (const char* n : {"ttyS10", "ttyS2", "ttyS3", "ttyS", "ttySX", "tty0", "ttyUSB1", "ttyUSB0",
                        "ttyACM0", "null", "ttyUSB0.lock"}) {
    t.node(n);
  }
  t.uartType("ttyS2", "4");
  t.uartType("ttyS3", "0");  // no UART behind it
  t.byId("usb-FTDI_X-if00-port0", "../../ttyUSB1");
  t.byId("usb-gone-if00-port0", "../../ttyUSB7");  // adapter unplugged

  const std::string d = t.dev();
  const std::vector<SerialDevice> expected = {
      {d + "/serial/by-id/usb-FTDI_X-if00-port0", fs::canonical(d + "/ttyUSB1").string()},
      {d + "/ttyUSB0", d + "/ttyUSB0"},
      // The node names its by-id link, for the dialog's label under a path.
      {d + "/ttyUSB1", d + "/ttyUSB1", d + "/serial/by-id/usb-FTDI_X-if00-port0"},
      {d + "/ttyACM0", d + "/ttyACM0"},
      {d + "/ttyS2", d + "/ttyS2"},
      {d + "/ttyS10", d + "/ttyS10"},  // nothing known about it: listed
  };
  EXPECT_EQ(listSerialDevices(t.dev(), t.sys()), expected);
}

TEST(SerialDevices, NothingThereGivesAnEmptyList) {
  FakeTree t;
  EXPECT_TRUE(listSerialDevices(t.dev(), t.sys()).empty());
}

TEST(SerialDevices, AUsbAdapterIsDescribedByWhatItsIdentityHolds) {
  const auto with = [](std::string vendorId, std::string productId, std::string vendor,
                       std::string product, std::string serial) {
    SerialDevice d{"/dev/ttyUSB0", "/dev/ttyUSB0"};
    d.vendorId = std::move(vendorId);
    d.productId = std::move(productId);
    d.vendor = std::move(vendor);
    d.product = std::move(product);
    d.serial = std::move(serial);
    return usbDescription(d);
  };
  EXPECT_EQ(with("0403", "6001", "FTDI", "FT232R USB UART", "A50285BI"),
            "FTDI FT232R USB UART (0403:6001), serial A50285BI");
  EXPECT_EQ(with("067b", "2303", "Prolific Technology, Inc.", "PL2303 Serial Port", ""),
            "Prolific Technology, Inc. PL2303 Serial Port (067b:2303)");
  EXPECT_EQ(with("1a86", "7523", "", "", ""), "(1a86:7523)");
  EXPECT_EQ(with("", "", "", "", ""), "");  // no USB device: nothing said
}

// This machine's own devices through the device database: a node that is no USB adapter (a
// terminal, the first UART) gets no identity, and a name the database does not know is left as
// it is. (A USB adapter's identity needs one plugged in; CI has none.)
TEST(SerialDevices, OnlyUsbAdaptersGetAnIdentity) {
  std::vector<SerialDevice> devices = {{"/dev/ttyS0", "/dev/ttyS0"},
                                       {"/dev/tty", "/dev/tty"},
                                       {"/dev/nothing-of-that-name", "/dev/nothing-of-that-name"}};
  const std::vector<SerialDevice> before = devices;
  addUsbIdentities(devices);
  EXPECT_EQ(devices, before);
}

}  // namespace
}  // namespace vq::platform
