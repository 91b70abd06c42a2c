// Fault matrix, the profile given with --profile: a FIFO (whose opening waited for a writer and
// froze the program), a device (replaced by a regular file at the end), a garbled, an unreadable
// and a missing file. Each start must go on at once as a first start and say why in status pane
// 0, and the end must leave what is not a profile file as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ShellQtSupport.h"
#include "platform/qt/QtProfileStore.h"
#include "tests/OddFiles.h"

namespace vq::testing {
namespace {

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// Starts on the profile with a first start's language choice, takes status pane 0, ends.
std::string startAndEnd(const std::string& profile, Language lang) {
  AppRun run(profile);
  run.language.results = {lang};
  if (!run.start()) {
    ADD_FAILURE() << "no frame on " << profile;
    return {};
  }
  const std::string status = run.ui().statusText(0);
  run.close();
  return status;
}

TEST(ProfileOnTheCommandLine, AFifoIsNeitherWaitedOnNorReplacedAndIsNamed) {
  OddFiles odd;
  const std::string fifo = odd.fifo();
  ASSERT_FALSE(fifo.empty());
  for (const Language lang : {Language::English, Language::German}) {
    FifoWatch watch(fifo);
    const std::string status = startAndEnd(fifo, lang);
    EXPECT_FALSE(watch.stop()) << "the start waited for a writer on the pipe";
    EXPECT_EQ(status,
              lang == Language::German
                  ? "Einstellungen nicht gelesen: keine gewöhnliche Datei, sondern eine "
                    "benannte Pipe (FIFO): " +
                        fifo +
                        ". Start mit den Werten eines ersten Starts; dort wird nichts gespeichert."
                  : "Settings not read: not a regular file but a named pipe (FIFO): " + fifo +
                        ". Started with first-start settings; nothing is saved there.");
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo))) << "the pipe was replaced";
  }
}

TEST(ProfileOnTheCommandLine, ADeviceIsLeftADeviceAtTheEnd) {
  OddFiles odd;
  const std::string device = odd.nullDevice();
  if (device.empty()) GTEST_SKIP() << "mknod is not permitted here (not root)";
  const std::string status = startAndEnd(device, Language::English);
  EXPECT_EQ(status, "Settings not read: not a regular file but a device: " + device +
                        ". Started with first-start settings; nothing is saved there.");
  EXPECT_TRUE(S_ISCHR(modeOf(device))) << "the device was replaced by a regular file";
  EXPECT_NE(::access(odd.path("null.lock").c_str(), F_OK), 0) << "a lock file was left beside it";
}

TEST(ProfileOnTheCommandLine, AGarbledFileIsNamedSavedAnewAndKept) {
  OddFiles odd;
  for (const std::string& garbage :
       {std::string("\x01\x02garbage\xff\n[[[\n=x\nfoo\n"), std::string("[Orbanel]\nDaten=2E\n")}) {
    const std::string profile = odd.file("garbled.ini", garbage);
    ASSERT_EQ(::chmod(profile.c_str(), 0600), 0);
    const std::string status = startAndEnd(profile, Language::English);
    EXPECT_EQ(status, "Settings garbled, not read: " + profile +
                          ". Started with first-start settings; at the end they are saved anew, "
                          "the old file is kept as " +
                          profile + ".garbled.");
    EXPECT_EQ(bytesOf(profile + ".garbled"), garbage);
    EXPECT_EQ(platform::QtProfileStore(profile).read("Orbanel", "Daten").substr(0, 2), "1E");
    EXPECT_EQ(modeOf(profile) & 07777, 0600u);
  }
}

TEST(ProfileOnTheCommandLine, AMissingFileSaysWhereTheSettingsGoAndAGoodOneSaysNothing) {
  OddFiles odd;
  const std::string profile = odd.path("new.ini");
  EXPECT_EQ(startAndEnd(profile, Language::German),
            "Noch keine gespeicherten Einstellungen: erster Start; sie werden am Ende in " +
                profile + " gespeichert.");
  ASSERT_TRUE(S_ISREG(modeOf(profile)));
  AppRun again(profile);
  ASSERT_TRUE(again.start());
  EXPECT_EQ(again.ui().statusText(0), "Velquor von Velquor Team");  // the usual text, no notice
  EXPECT_TRUE(again.language.preselected.empty()) << "the saved settings were not taken";
}

TEST(ProfileOnTheCommandLine, AnUnreadableFileIsNamedAndLeftAsItIs) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  OddFiles odd;
  const std::string content = "[Orbanel]\nDaten=1E\n";
  const std::string profile = odd.file("locked.ini", content);
  ASSERT_EQ(::chmod(profile.c_str(), 0200), 0);
  EXPECT_EQ(startAndEnd(profile, Language::English),
            "Settings not read: Permission denied: " + profile +
                ". Started with first-start settings; the file is left as it is.");
  ASSERT_EQ(::chmod(profile.c_str(), 0600), 0);
  EXPECT_EQ(bytesOf(profile), content);
}

}  // namespace
}  // namespace vq::testing
