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
      {d + "/ttyUSB1", d + "/ttyUSB1"},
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

}  // namespace
}  // namespace vq::platform
