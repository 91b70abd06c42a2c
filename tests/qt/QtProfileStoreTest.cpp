#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/qt/QtProfileStore.h"

namespace vq::platform {
namespace {

class QtProfileStoreTest : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
  QTemporaryDir dir;
};

TEST_F(QtProfileStoreTest, EightBitValuesComeBackByteForByteFromTheFile) {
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
    QtProfileStore store(file);
    for (std::size_t i = 0; i < std::size(values); ++i) {
      ASSERT_TRUE(store.write("Orbanel", "Kurve" + std::to_string(i), values[i]));
    }
  }
  QtProfileStore again(file);
  for (std::size_t i = 0; i < std::size(values); ++i) {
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
  ASSERT_TRUE(store.write("Other", "Daten", "1"));
  EXPECT_EQ(store.read("Orbanel", "Daten", "x"), "x");
}

TEST_F(QtProfileStoreTest, HandEditedListReadsAsOneValue) {
  const std::string file = path("edited.ini");
  {
    QFile ini(QString::fromStdString(file));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Orbanel]\nDaten=1E1000,5\n");
  }
  QtProfileStore store(file);
  EXPECT_EQ(store.read("Orbanel", "Daten"), "1E1000,5");
}

TEST_F(QtProfileStoreTest, UnwritableFileIsReported) {
  QtProfileStore store(path("no-such-dir/sub/profile.ini"));
  ASSERT_TRUE(
      QFile(dir.filePath("no-such-dir")).open(QIODevice::WriteOnly));  // a file, not a folder
  EXPECT_FALSE(store.write("Orbanel", "Daten", "1"));
}

TEST(QtProfileStoreDefault, UsesThePerUserOrbanelProfile) {
  QtProfileStore store;
  EXPECT_NE(store.fileName().find("Orbanel/orbanel.ini"), std::string::npos) << store.fileName();
}

}  // namespace
}  // namespace vq::platform
