/*
 * Runs the profile store against real files and then looks at what is on the disk. Values written
 * through one store must come back unchanged through another one opened on the same path. A pipe,
 * a device or an unreadable file must refuse the write and stay what it was, while a garbled file
 * may be replaced once a copy is kept. The plain cases work in the fixture's temporary folder; the
 * fault cases let OddFiles set up the path and inspect it with statOf() and bytesOf().
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "platform/qt/QtProfileStore.h"
#include "tests/OddFiles.h"

namespace vq::platform {
namespace {

// Each test gets a new folder, which goes away with the fixture.
class QtProfileStoreTest : public ::testing::Test {
 protected:
  // Only builds the name; nothing is created on disk.
  std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
  QTemporaryDir dir;
};

TEST_F(QtProfileStoreTest, EightBitValuesComeBackByteForByteFromTheFile) {
  // Each value holds something that an ini file can easily lose or change: runs of blanks, blanks
  // at the ends, commas, quotes, backslashes, comment signs, bytes that are not valid UTF-8, or
  // nothing at all. The literal is split after \xB0 because the C behind it would be read as
  // another hex digit.
  const std::string values[] = {
      "1D1000  1000   1,0 10    5000  256  768  176  528  409  300    1    1    0    0    0    0",
      "  256  176  512  352",                              // leading blanks
      "20Z403203 -2,5000e+000  1,0000e+000  1,2500e-004",  // commas
      std::string("\xB0"
                  "C, a,b ,") +
          "\x80\xFF\x01 ",  // degree sign, 8-bit, trailing
      "\"quoted\" \\back\\slash; #not a comment = x",
      "",
  };
  const std::string file = path("profile.ini");
  {
    // This store is destroyed at the end of the block, so the values below can come only from the
    // file.
    QtProfileStore store(file);
    for (std::size_t i = 0; i < std::size(values); ++i) {
      ASSERT_TRUE(store.write("Orbanel", "Kurve" + std::to_string(i), values[i]));
    }
  }
  QtProfileStore again(file);
  for (std::size_t i = 0; i < std::size(values); ++i) {
    // The fallback tells a missing key from the empty last value, which would otherwise look the
    // same.
    EXPECT_EQ(again.read("Orbanel", "Kurve" + std::to_string(i), "<none>"), values[i]) << i;
  }
  QFile ini(QString::fromStdString(file));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ini.readAll().contains("[Orbanel]"));
}

TEST_F(QtProfileStoreTest, MissingValueGivesTheFallback) {
  QtProfileStore store(path("empty.ini"));
  EXPECT_EQ(store.read("Orbanel", "Daten"), "");
  EXPECT_EQ(store.read("Orbanel", "Daten", "x"), "x");
  // The same key in another section must not answer for Orbanel.
  ASSERT_TRUE(store.write("Other", "Daten", "1"));
  EXPECT_EQ(store.read("Orbanel", "Daten", "x"), "x");
}

TEST_F(QtProfileStoreTest, HandEditedListReadsAsOneValue) {
  const std::string file = path("edited.ini");
  {
    QFile ini(QString::fromStdString(file));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Qt's ini format takes an unquoted comma as a list separator, so the text has to be put
    // together again as "1E1000,5".
    ini.write("[Orbanel]\nDaten=1E1000,5\n");
  }
  QtProfileStore store(file);
  EXPECT_EQ(store.read("Orbanel", "Daten"), "1E1000,5");
}

TEST_F(QtProfileStoreTest, UnwritableFileIsReported) {
  QtProfileStore store(path("no-such-dir/sub/profile.ini"));
  // With a file in the place of the parent folder, the path cannot be created by any user, root
  // included, which permission bits would not ensure.
  ASSERT_TRUE(
      QFile(dir.filePath("no-such-dir")).open(QIODevice::WriteOnly));  // a file, not a folder
  EXPECT_FALSE(store.write("Orbanel", "Daten", "1"));
}

// --- fault matrix: the profile file --------------------------------------------------------------

std::string bytesOf(const std::string& path) {
  // A file that cannot be opened gives an empty string, just like an empty file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct stat statOf(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a link is reported as itself. If it fails, the zeroed struct
  // is returned and the test is marked as failed.
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(ProfileOnAPathThatIsNoFile, AFifoIsNeitherWaitedOnNorWritten) {
  testing::OddFiles odd;
  const std::string fifo = odd.fifo();
  ASSERT_FALSE(fifo.empty());
  std::unique_ptr<QtProfileStore> store;
  // Starts as true, so that the check below passes only if write() ran and refused.
  bool written = true;
  // Opening a pipe for reading normally blocks until someone opens it for writing, so both the
  // constructor and the write run under this watch.
  ASSERT_TRUE(testing::returnsWithoutWaitingOn(fifo, [&] {
    store = std::make_unique<QtProfileStore>(fifo);
    EXPECT_EQ(store->read("Orbanel", "Daten", "<none>"), "<none>");
    written = store->write("Orbanel", "Daten", "1E");
  })) << "the store waited for a writer on the pipe";
  EXPECT_FALSE(written);
  EXPECT_EQ(store->fileStatus().state, ProfileFile::NotRegular);
  EXPECT_EQ(store->fileStatus().kind, FileKind::Fifo);
  // A new file renamed over the path would have removed the pipe.
  EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
}

TEST(ProfileOnAPathThatIsNoFile, ADeviceIsNeverReplacedByAFile) {
  testing::OddFiles odd;
  const std::string device = odd.nullDevice();
  if (device.empty()) GTEST_SKIP() << "mknod is not permitted here (not root)";
  QtProfileStore store(device);
  EXPECT_EQ(store.fileStatus().state, ProfileFile::NotRegular);
  EXPECT_EQ(store.fileStatus().kind, FileKind::Device);
  EXPECT_FALSE(store.write("Orbanel", "Daten", "1E"));
  EXPECT_TRUE(S_ISCHR(statOf(device).st_mode));
  // A path that turns into a device after the start is not replaced either.
  const std::string file = odd.file("later.ini", "[Orbanel]\nDaten=1E\n");
  // The store sees a regular file here and the path changes afterwards, so the state found at the
  // start is not enough: write() has to look at the path again.
  QtProfileStore later(file);
  ASSERT_EQ(later.fileStatus().state, ProfileFile::Read);
  ASSERT_EQ(::unlink(file.c_str()), 0);
  ASSERT_EQ(::mknod(file.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  EXPECT_FALSE(later.write("Orbanel", "Daten", "1D"));
  EXPECT_TRUE(S_ISCHR(statOf(file).st_mode));
}

TEST(ProfileFile, AWriteReplacesTheFileWholeKeepingItsModeAndALinkToIt) {
  testing::OddFiles odd;
  const std::string file = odd.file("profile.ini", "[Orbanel]\nDaten=1E\n");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const std::string link = odd.path("link.ini");
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  // The inode number shows later whether the file was replaced or written in place.
  const ino_t before = statOf(file).st_ino;
  // The store is opened through the link. A rename onto the link's own name would turn it into a
  // file and leave the target with the old value.
  QtProfileStore store(link);
  ASSERT_EQ(store.fileStatus().state, ProfileFile::Read);
  EXPECT_EQ(store.read("Orbanel", "Daten"), "1E");
  ASSERT_TRUE(store.write("Orbanel", "Daten", "1D"));
  const struct stat after = statOf(file);
  EXPECT_NE(after.st_ino, before) << "written in place, not as a new file renamed over it";
  // A new file does not inherit the mode of the old one, so 0640 has to be carried over. The mask
  // removes the file type bits.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_TRUE(S_ISLNK(statOf(link).st_mode));
  EXPECT_EQ(QtProfileStore(file).read("Orbanel", "Daten"), "1D");
}

TEST(ProfileFile, MissingEmptyAndGarbledFilesAreToldApartAndAGarbledOneIsKept) {
  testing::OddFiles odd;
  EXPECT_EQ(QtProfileStore(odd.path("none.ini")).fileStatus().state, ProfileFile::Missing);
  // An empty file counts as missing, not as garbled.
  EXPECT_EQ(QtProfileStore(odd.file("empty.ini", "")).fileStatus().state, ProfileFile::Missing);

  const std::string garbage = "\x01\x02garbage\xff\n[[[\n=x\nfoo\n";
  const std::string file = odd.file("garbled.ini", garbage);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  QtProfileStore store(file);
  EXPECT_EQ(store.fileStatus().state, ProfileFile::Garbled);
  store.keepCopyBeforeWriting(file + ".garbled");
  ASSERT_TRUE(store.write("Orbanel", "Daten", "1E"));
  // The second write finds a file that is already in order; it must not overwrite the copy with
  // that, so the copy still has to equal the garbage.
  ASSERT_TRUE(store.write("Orbanel", "Fenster", "x"));
  EXPECT_EQ(bytesOf(file + ".garbled"), garbage);
  EXPECT_EQ(statOf(file).st_mode & 07777, 0640u);
  QtProfileStore again(file);
  EXPECT_EQ(again.fileStatus().state, ProfileFile::Read);
  EXPECT_EQ(again.read("Orbanel", "Daten"), "1E");
  EXPECT_EQ(again.read("Orbanel", "Fenster"), "x");
  // Nothing but the two files is left in the folder (no temporary file, no lock).
  const QStringList left =
      QDir(QString::fromStdString(odd.dir())).entryList(QDir::Files | QDir::Hidden);
  // none.ini is not in the list: asking for the state of a missing file does not create it.
  EXPECT_EQ(left, QStringList({"empty.ini", "garbled.ini", "garbled.ini.garbled"}));
}

TEST(ProfileFile, AnUnreadableFileIsLeftAsItIs) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  testing::OddFiles odd;
  const std::string file = odd.file("locked.ini", "[Orbanel]\nDaten=1E\n");
  // Writing is allowed and only reading is not, so the refusal has to come from the failed read. A
  // write here would discard contents that the store never saw.
  ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
  QtProfileStore store(file);
  EXPECT_EQ(store.fileStatus().state, ProfileFile::Unreadable);
  EXPECT_EQ(store.fileStatus().error, EACCES);
  EXPECT_FALSE(store.write("Orbanel", "Daten", "1D"));
  // Makes the file readable again for the comparison.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(bytesOf(file), "[Orbanel]\nDaten=1E\n");
}

TEST(QtProfileStoreDefault, UsesThePerUserOrbanelProfile) {
  QtProfileStore store;
  // Only the end of the path is compared, since the folders before it depend on the user.
  EXPECT_NE(store.fileName().find("Orbanel/orbanel.ini"), std::string::npos) << store.fileName();
}

}  // namespace
}  // namespace vq::platform
