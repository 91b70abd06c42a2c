// Fault matrix, the device paths: a COM port whose path does not exist, may not be opened, is held
// open by another process, or is no serial device. Each row runs Start with three meters and the
// program's own port opener; the third port is the faulty one.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "displays/ViewRouter.h"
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

enum class Fault { Missing, HeldByAnotherProcess, PlainFile, Directory, DevZero };

// `{path}` in an expected message stands for the faulty port's path.
std::string withPath(std::string text, const std::string& path) {
  for (std::size_t at = text.find("{path}"); at != std::string::npos; at = text.find("{path}"))
    text.replace(at, 6, path);
  return text;
}

struct DeviceCase {
  const char* name;
  Fault fault;
  Language lang;
  const char* message;
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class FaultMatrixDevice : public LiveFixture, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(FaultMatrixDevice, StartNamesThePortAndTheCauseAndLeavesNothingOpen) {
  const DeviceCase& c = GetParam();
  catalogue.applyLanguage(c.lang);
  addMeter(0, "metrix35:value=1.0");
  addMeter(1, "vc506:value=2.0");
  SimulatedMeter& third = addMeter(2, "gdm705:value=3.0");

  std::unique_ptr<DeviceHolder> holder;
  switch (c.fault) {
    case Fault::Missing:
      paths.setPath(2, dir.file("ttyUSB7"));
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
    case Fault::Directory:
      paths.setPath(2, dir.path());
      break;
    case Fault::DevZero:
      paths.setPath(2, "/dev/zero");
      break;
  }
  const int descriptors = acqtest::descriptorCount();

  EXPECT_EQ(session.start(), StartResult::Failed);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, withPath(c.message, paths.path(2)));
  EXPECT_EQ(ui.statusText(0),
            c.lang == Language::German ? "Fehlerabbruch" : "Error detected abort");
  EXPECT_FALSE(state.measurementRunning);
  for (int p = 0; p < kPortCount; ++p) {
    EXPECT_EQ(acquisition.connection(p), nullptr) << p;
    EXPECT_EQ(acquisition.connection(p), nullptr) << p;
    EXPECT_FALSE(acquisition.readerActive(p)) << p;
  }
  EXPECT_EQ(acqtest::descriptorCount(), descriptors);
  // The first two ports were opened and closed again: nothing holds them.
  for (int p = 0; p < 2; ++p) EXPECT_NE(platform::openPort(paths.path(p)).port, nullptr) << p;

  // Once the device is usable, the same Start runs with all three meters.
  holder.reset();
  paths.setPath(2, third.path());
  ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 2; }));
  EXPECT_TRUE(session.stop());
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
        DeviceCase{"HeldByAnotherProcess", Fault::HeldByAnotherProcess, Language::English,
                   "Port 3\nNo Creation of Port\nError number : 16\nThe device is busy: another "
                   "program holds it open."},
        DeviceCase{"HeldByAnotherProcessGerman", Fault::HeldByAnotherProcess, Language::German,
                   "Port 3\nFehler beim Erzeugen vom Port Nr : 16\nDas Gerät ist belegt: ein "
                   "anderes Programm hält es offen."},
        DeviceCase{
            "PlainFile", Fault::PlainFile, Language::English,
            "Port 3\nNo Creation of Port\nError number : 25\n{path} is not a serial device."},
        DeviceCase{
            "Directory", Fault::Directory, Language::English,
            "Port 3\nNo Creation of Port\nError number : 21\n{path} is not a serial device."},
        DeviceCase{
            "DevZero", Fault::DevZero, Language::English,
            "Port 3\nNo Creation of Port\nError number : 25\n{path} is not a serial device."},
        DeviceCase{"DirectoryGerman", Fault::Directory, Language::German,
                   "Port 3\nFehler beim Erzeugen vom Port Nr : 21\n{path} ist keine serielle "
                   "Schnittstelle."}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

// A device the user may not open. Root may open any, so as root the Start runs in a copy of this
// test program that runs as the user "nobody" (the child test below); the device, a simulated
// meter's terminal, is handed to the case's owner and group with the case's mode first.
struct AccessCase {
  const char* name;
  bool ownedByRoot;   // else owned by the user that runs the Start
  const char* group;  // for ownedByRoot
  mode_t mode;
  Language lang;
  // {path}, and {owner} and {group} for the device's where the case does not fix them.
  const char* message;
};

constexpr uid_t kNobody = 65534;
constexpr int kCannotRun = 77;  // the child's status when it cannot run this program

struct AccessFixture : LiveFixture {
  // Start with a Metrix on port 3 at `path`: it fails with one message.
  void startOnTheDevice(const std::string& path, Language lang, const std::string& expected) {
    catalogue.applyLanguage(lang);
    paths.setPath(2, path);
    applyMeterTypes(tables, views, {meter::None, meter::None, meter::Metrix35, meter::None});
    EXPECT_EQ(session.start(), StartResult::Failed);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, expected);
    EXPECT_EQ(acquisition.connection(2), nullptr);
  }
};

class FaultMatrixDeviceAccess : public AccessFixture,
                                public ::testing::WithParamInterface<AccessCase> {};

std::string groupName(gid_t gid) {
  const group* g = getgrgid(gid);
  return g != nullptr ? g->gr_name : std::to_string(gid);
}

TEST_P(FaultMatrixDeviceAccess, StartNamesTheDeviceItsOwnerAndGroupAndWhatToDo) {
  const AccessCase& c = GetParam();
  const bool root = geteuid() == 0;
  if (!root && c.ownedByRoot) GTEST_SKIP() << "handing the device to root takes root";
  SimulatedMeter meter(acqtest::simOptions("metrix35:value=1.0"));
  std::string error;
  ASSERT_TRUE(meter.start(error)) << error;
  const std::string device = meter.devicePath();
  if (root) {
    const group* g = getgrnam(c.ownedByRoot ? c.group : "nogroup");
    ASSERT_NE(g, nullptr) << c.group;
    ASSERT_EQ(chown(device.c_str(), c.ownedByRoot ? 0 : kNobody, g->gr_gid), 0);
  }
  ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
  struct stat st {};
  ASSERT_EQ(stat(device.c_str(), &st), 0);
  std::string expected = withPath(c.message, device);
  for (std::size_t at = expected.find("{group}"); at != std::string::npos;
       at = expected.find("{group}"))
    expected.replace(at, 7, groupName(st.st_gid));
  const passwd* owner = getpwuid(st.st_uid);
  for (std::size_t at = expected.find("{owner}"); at != std::string::npos;
       at = expected.find("{owner}"))
    expected.replace(at, 7, owner != nullptr ? owner->pw_name : std::to_string(st.st_uid));

  if (!root) {
    // The test's own user owns the device: the Start runs here.
    startOnTheDevice(device, c.lang, expected);
    return;
  }
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  // Everything the child needs is made before the fork: it only calls what is safe there.
  std::vector<std::string> env = {
      "VQ_ACCESS_PATH=" + device, "VQ_ACCESS_EXPECT=" + expected,
      std::string("VQ_ACCESS_LANG=") + (c.lang == Language::German ? "de" : "en"), "TMPDIR=/tmp"};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).find("SAN_OPTIONS=") != std::string::npos) env.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=FaultMatrixDeviceAccessChild.DISABLED_StartAsAnotherUser";
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {self, filter.data(), disabled.data(), nullptr};
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
    execve(self, argv, envp.data());
    // Where the clone lies is not the program's fault: a folder on the way that "nobody" may
    // not enter (root's own home) is said, and the case skipped.
    _exit(errno == EACCES || errno == ENOENT || errno == ENOTDIR ? kCannotRun : 4);
  }
  close(out[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, got);
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotRun)
    GTEST_SKIP() << "the user \"nobody\" cannot run " << self
                 << " (a folder on its path is closed to it); the case needs a clone that "
                    "\"nobody\" can enter";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FaultMatrixDeviceAccess,
    ::testing::Values(
        AccessCase{"GroupDialout", true, "dialout", 0660, Language::English,
                   "Port 3\nNo Creation of Port\nError number : 13\nNo access to {path} (owner "
                   "root, group dialout, crw-rw----). Add the user to the group \"dialout\" (sudo "
                   "adduser $USER dialout), then log in again."},
        AccessCase{"AnotherGroup", true, "uucp", 0660, Language::English,
                   "Port 3\nNo Creation of Port\nError number : 13\nNo access to {path} (owner "
                   "root, group uucp, crw-rw----). Add the user to the group \"uucp\" (sudo "
                   "adduser $USER uucp), then log in again."},
        AccessCase{"AnotherGroupGerman", true, "uucp", 0660, Language::German,
                   "Port 3\nFehler beim Erzeugen vom Port Nr : 13\nKein Zugriff auf {path} "
                   "(Besitzer root, Gruppe uucp, crw-rw----). Den Benutzer in die Gruppe \"uucp\" "
                   "aufnehmen (sudo adduser $USER uucp) und neu anmelden."},
        AccessCase{"RootAlone", true, "root", 0600, Language::English,
                   "Port 3\nNo Creation of Port\nError number : 13\nNo access to {path} (owner "
                   "root, group root, crw-------): only root may use it. Let a group of the user "
                   "read and write it (a udev rule with GROUP=\"dialout\", MODE=\"0660\"; at "
                   "once: sudo chgrp dialout {path} and sudo chmod 660 {path}), then add the user "
                   "to that group."},
        AccessCase{"GroupWithoutReadWrite", true, "dialout", 0620, Language::English,
                   "Port 3\nNo Creation of Port\nError number : 13\nNo access to {path} (owner "
                   "root, group dialout, crw--w----): only root may use it. Let a group of the "
                   "user read and write it (a udev rule with GROUP=\"dialout\", MODE=\"0660\"; at "
                   "once: sudo chgrp dialout {path} and sudo chmod 660 {path}), then add the user "
                   "to that group."},
        AccessCase{"OwnerWithoutPermission", false, "", 0000, Language::English,
                   "Port 3\nNo Creation of Port\nError number : 13\nNo access to {path} (owner "
                   "{owner}, group {group}, c---------): its mode forbids even its owner to read "
                   "and write it. Allow it: chmod u+rw {path}"}),
    [](const ::testing::TestParamInfo<AccessCase>& info) { return std::string(info.param.name); });

// Run only by the test above, as another user, with the device and the message in the
// environment.
struct FaultMatrixDeviceAccessChild : AccessFixture {};

TEST_F(FaultMatrixDeviceAccessChild, DISABLED_StartAsAnotherUser) {
  const char* path = getenv("VQ_ACCESS_PATH");
  const char* expected = getenv("VQ_ACCESS_EXPECT");
  const char* lang = getenv("VQ_ACCESS_LANG");
  ASSERT_TRUE(path != nullptr && expected != nullptr && lang != nullptr);
  ASSERT_NE(geteuid(), 0u);
  startOnTheDevice(path, std::string(lang) == "de" ? Language::German : Language::English,
                   expected);
}

}  // namespace
}  // namespace vq
