// Opening only regular files: a FIFO, a device or a folder is refused at once, with a text that
// says what the path is.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/RegularFile.h"
#include "tests/OddFiles.h"

namespace vq::platform {
namespace {

using vq::testing::OddFiles;

struct OpenCase {
  const char* name;
  int flags;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OpenCase; without it a failing parameter is printed as raw bytes.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class RegularFileOnAFifo : public ::testing::TestWithParam<OpenCase> {};

TEST_P(RegularFileOnAFifo, IsRefusedAtOnceAndNamedAsAPipe) {
  OddFiles files;
  const std::string fifo = files.fifo();
  ASSERT_FALSE(fifo.empty());
  RegularFileOpen result;
  // A plain blocking open of a FIFO for reading waits for a writer, and one for writing waits for
  // a reader. The ASSERT ends the test if the call did wait, before result is looked at.
  ASSERT_TRUE(vq::testing::returnsWithoutWaitingOn(fifo, [&] {
    result = openRegularFile(fifo, GetParam().flags);
  })) << "open waited for the other end of the pipe";
  // If a descriptor came back after all, it is closed first and the expectations below then report
  // the failure.
  if (result.fd >= 0) ::close(result.fd);
  EXPECT_TRUE(result.refusedForKind());
  EXPECT_EQ(result.error.kind, FileKind::Fifo);
  EXPECT_EQ(regularFileErrorText(fifo, result, Language::English),
            fifo + ": not a regular file but a named pipe (FIFO)");
  EXPECT_EQ(regularFileErrorText(fifo, result, Language::German),
            fifo + ": keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO)");
}

// The generator makes the case name the last part of the test name, as in ".../Read", so names
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Flags, RegularFileOnAFifo,
                         ::testing::Values(OpenCase{"Read", O_RDONLY},
                                           OpenCase{"Write", O_WRONLY | O_CREAT},
                                           OpenCase{"ReadWrite", O_RDWR | O_CREAT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegularFile, DeviceAndFolderAreRefusedAndLeftAsTheyAre) {
  OddFiles files;
  const std::string folder = files.folder();
  // The system's own open() accepts a folder for O_RDONLY, so this refusal has to come from a
  // check of the file kind.
  RegularFileOpen result = openRegularFile(folder, O_RDONLY);
  EXPECT_TRUE(result.refusedForKind());
  EXPECT_EQ(result.error.kind, FileKind::Directory);
  EXPECT_EQ(notRegularFileText(result.error.kind, Language::English),
            "not a regular file but a folder");

  const std::string device = files.nullDevice();
  // The skip comes after the folder checks, so those have run even where no device node can be
  // made.
  if (device.empty()) GTEST_SKIP() << "mknod is not permitted here (not root)";
  result = openRegularFile(device, O_WRONLY | O_CREAT | O_TRUNC);
  EXPECT_TRUE(result.refusedForKind());
  EXPECT_EQ(result.error.kind, FileKind::Device);
  EXPECT_EQ(notRegularFileText(result.error.kind, Language::German),
            "keine gewöhnliche Datei, sondern ein Gerät");
  struct stat st {};
  ASSERT_EQ(::stat(device.c_str(), &st), 0);
  // Still a character device: the refused open with O_CREAT and O_TRUNC did not put a regular file
  // in its place.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(RegularFile, RegularFileOpensBlockingAndAMissingOneIsCreated) {
  OddFiles files;
  const std::string existing = files.file("existing", "abc");
  RegularFileOpen result = openRegularFile(existing, O_RDONLY);
  ASSERT_GE(result.fd, 0);
  // Status flags come from F_GETFL and descriptor flags from F_GETFD, so the two need separate
  // calls.
  EXPECT_EQ(::fcntl(result.fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(result.fd, F_GETFD) & FD_CLOEXEC, 0);
  char buffer[8];
  // The buffer has room for 8 bytes, so a result of 3 is the whole file "abc".
  EXPECT_EQ(::read(result.fd, buffer, sizeof buffer), 3);
  ::close(result.fd);

  const std::string missing = files.path("missing");
  // Without O_CREAT a missing path is an ordinary system error: the number, the code and the path
  // are all kept in the result.
  result = openRegularFile(missing, O_RDONLY);
  EXPECT_EQ(result.fd, -1);
  EXPECT_EQ(result.error.number, ENOENT);
  EXPECT_EQ(result.error.code, ErrorCode::Missing);
  EXPECT_EQ(result.error.context, missing);
  EXPECT_EQ(regularFileErrorText(missing, result, Language::English),
            missing + ": No such file or directory");
  EXPECT_EQ(fileKindOf(missing), FileKind::Missing);

  // O_EXCL makes the open fail if the name exists, so success shows that this very call created
  // the file.
  result = openRegularFile(missing, O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(result.fd, 0);
  ::close(result.fd);
  EXPECT_EQ(fileKindOf(missing), FileKind::Regular);
}

}  // namespace
}  // namespace vq::platform
