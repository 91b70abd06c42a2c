// Fault matrix, the device paths: a COM port whose path does not exist, may not be opened, is held
// open by another process, or is no serial device. Each row runs Start with three meters and the
// program's own port opener; the third port is the faulty one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/PosixSerialPort.h"
#include "tests/acquisition/LiveFixture.h"
#include "tests/acquisition/ProcessCounts.h"

namespace vq {
namespace {

using acqtest::LiveFixture;

// Another process that holds a device the way a serial program does (exclusive, locked) until
// it is destroyed. The child does nothing but system calls, as befits a fork of a process with
// threads.
class DeviceHolder {
 public:
  explicit DeviceHolder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release_[1]);
      const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && ioctl(fd, TIOCEXCL) == 0;
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      char c;
      while (read(release_[0], &c, 1) > 0) {
      }
      // As a serial program closes a device: a pseudo-terminal would stay exclusive otherwise.
      if (fd >= 0) ioctl(fd, TIOCNXCL);
      _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    held_ = pid_ > 0 && read(ready[0], &ok, 1) == 1 && ok != 0;
    close(ready[0]);
    close(release_[0]);
  }
  ~DeviceHolder() {
    close(release_[1]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  DeviceHolder(const DeviceHolder&) = delete;
  DeviceHolder& operator=(const DeviceHolder&) = delete;
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool held_ = false;
};

enum class Fault { Missing, NoPermission, HeldByAnotherProcess, PlainFile };

struct DeviceCase {
  const char* name;
  Fault fault;
  Language lang;
  const char* message;
};

class FaultMatrixDevice : public LiveFixture, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(FaultMatrixDevice, StartNamesThePortAndTheCauseAndLeavesNothingOpen) {
  const DeviceCase& c = GetParam();
  if (c.fault == Fault::NoPermission && geteuid() == 0)
    GTEST_SKIP() << "root is never refused access to a device";
  catalogue.applyLanguage(c.lang);
  addMeter(0, "metrix35:value=1.0");
  addMeter(1, "vc506:value=2.0");
  SimulatedMeter& third = addMeter(2, "gdm705:value=3.0");

  std::unique_ptr<DeviceHolder> holder;
  switch (c.fault) {
    case Fault::Missing:
      paths.setPath(2, dir.file("ttyUSB7"));
      break;
    case Fault::NoPermission:
      ASSERT_EQ(chmod(third.devicePath().c_str(), 0), 0);
      break;
    case Fault::HeldByAnotherProcess:
      holder = std::make_unique<DeviceHolder>(third.devicePath());
      ASSERT_TRUE(holder->held());
      break;
    case Fault::PlainFile: {
      const std::string file = dir.file("COM3.txt");
      std::FILE* f = std::fopen(file.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
      paths.setPath(2, file);
      break;
    }
  }
  const int descriptors = acqtest::descriptorCount();

  EXPECT_EQ(measurement.start(), StartResult::Failed);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, c.message);
  EXPECT_EQ(ui.statusText(0), c.lang == Language::German ? "Fehlerabbruch" : "Error detected abort");
  EXPECT_FALSE(state.measurementRunning);
  for (int p = 0; p < kPortCount; ++p) {
    EXPECT_EQ(acquisition.connection(p), nullptr) << p;
    EXPECT_EQ(tables.ports[p].handle, nullptr) << p;
    EXPECT_FALSE(acquisition.readerActive(p)) << p;
  }
  EXPECT_EQ(acqtest::descriptorCount(), descriptors);
  // The first two ports were opened and closed again: nothing holds them.
  for (int p = 0; p < 2; ++p) EXPECT_NE(platform::openPort(paths.path(p)).port, nullptr) << p;

  // Once the device is usable, the same Start runs with all three meters.
  holder.reset();
  chmod(third.devicePath().c_str(), 0620);
  paths.setPath(2, third.path());
  ASSERT_EQ(measurement.start(), StartResult::Running) << ui.statusText(0);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 2; }));
  EXPECT_TRUE(measurement.stop());
  const SampleRecord last = samples().back();
  for (int p = 0; p < 3; ++p) EXPECT_TRUE(last.portValid[p]) << p;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FaultMatrixDevice,
    ::testing::Values(
        DeviceCase{"Missing", Fault::Missing, Language::English,
                   "Port 3\nNo Creation of Port\nError number : 2\nThe device does not exist."},
        DeviceCase{"MissingGerman", Fault::Missing, Language::German,
                   "Port 3\nFehler beim Erzeugen vom Port Nr : 2\nDas Gerät existiert nicht."},
        DeviceCase{"NoPermission", Fault::NoPermission, Language::English,
                   "Port 3\nNo Creation of Port\nError number : 13\nNo access to the device. Add "
                   "the user to the group \"dialout\" (sudo adduser $USER dialout), then log in "
                   "again."},
        DeviceCase{"HeldByAnotherProcess", Fault::HeldByAnotherProcess, Language::English,
                   "Port 3\nNo Creation of Port\nError number : 16\nThe device is busy: another "
                   "program holds it open."},
        DeviceCase{"HeldByAnotherProcessGerman", Fault::HeldByAnotherProcess, Language::German,
                   "Port 3\nFehler beim Erzeugen vom Port Nr : 16\nDas Gerät ist belegt: ein "
                   "anderes Programm hält es offen."},
        DeviceCase{"PlainFile", Fault::PlainFile, Language::English,
                   "Port 3\nNo Creation of Port\nError number : 25\nThis is not a serial device."}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vq
