// Playback in the main window: a file's meters and graphs stand in for the live set-up only while
// it is played back, and a measurement after it starts a time axis of its own.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "ShellQtSupport.h"
#include "core/Playback.h"
#include "shell/CommandIds.h"

namespace vq::testing {
namespace {

using namespace std::chrono_literals;

constexpr int32_t kJan15th2003 = 1042624800;

// A recording of 2003 with only COM1 (a Metrix 3 1/2) and one graph: as a file made with
// another set-up than the demo's four meters and graphs.
std::string writeRecording(const QTemporaryDir& dir) {
  const std::string path = dir.filePath(QStringLiteral("other.CMM")).toStdString();
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(
      "U 01/15/03 10:00:00   0  1000\n"
      "C 1 1\nC 2 0\nC 3 0\nC 4 0\n"
      "K 1 0 256 256 0 0 0 0 0 3  1.0000e+000  1.0000e+000  1.0000e+000 V\n"
      "M 01/15/03 10:00:01   0 1 1.5000e+000    V\n"
      "M 01/15/03 10:00:02   0 1 1.6000e+000    V\n");
  return path;
}

struct LiveSetUp {
  std::array<int8_t, kPortCount> meters{};
  std::array<bool, kGraphCount> used{};
  std::array<int32_t, kGraphCount> counts{};
  bool operator==(const LiveSetUp&) const = default;
};

LiveSetUp setUpOf(const Tables& t) {
  LiveSetUp s;
  for (int p = 0; p < kPortCount; ++p) s.meters[p] = t.ports[p].meterType;
  for (int g = 0; g < kGraphCount; ++g) {
    s.used[g] = !t.graphs[g].slotFree;
    s.counts[g] = t.graphs[g].displayCounts;
  }
  return s;
}

TEST(PlaybackFrame, ReadStopAndStartBringBackTheLiveSetUpAndStartBeginsANewTimeAxis) {
  TempProfile profile;
  AppRun run(profile.path(), {"--demo"});
  run.language.results = {Language::English};
  ASSERT_TRUE(run.start());
  AppContext& c = run.context();
  const LiveSetUp live = setUpOf(c.tables);
  ASSERT_EQ(live.meters[3], meter::Gdm705);
  const std::string file = writeRecording(profile.dir);
  ASSERT_FALSE(file.empty());

  run.ui().queueFile(file);
  run.frame().executeCommand(cmd::ReadStart);
  ASSERT_TRUE(c.playback.active());
  EXPECT_EQ(c.tables.ports[3].meterType, meter::None);
  EXPECT_NE(setUpOf(c.tables), live);
  run.frame().executeCommand(cmd::ReadStopEn);
  EXPECT_EQ(setUpOf(c.tables), live) << "Read Stop";

  run.ui().queueFile(file);
  run.frame().executeCommand(cmd::ReadStart);
  ASSERT_EQ(c.tables.ring.entry(c.tables.ring.count() - 1).time.seconds, kJan15th2003 + 2);
  run.frame().executeCommand(cmd::Start);
  ASSERT_TRUE(c.state.measurementRunning.load()) << run.frame().statusPaneText(0).toStdString();
  EXPECT_EQ(setUpOf(c.tables), live) << "Start";
  ASSERT_TRUE(waitUntil([&] { return c.tables.ring.count() >= 3; }, 10s));
  // Every entry is the run's: none of 2003 before it.
  const int32_t now = c.clock.now().seconds;
  for (int32_t k = 0; k < c.tables.ring.count(); ++k)
    EXPECT_GT(c.tables.ring.entry(k).time.seconds, now - 60) << "entry " << k;
  run.frame().executeCommand(cmd::Stop);
  run.close();
}

// velquor FILE, as the file manager starts it: the recording plays back from its first screen
// once the window is up, with no file dialog.
TEST(PlaybackFrame, AFileOnTheCommandLineIsPlayedBackAtOnce) {
  TempProfile profile;
  const std::string file = writeRecording(profile.dir);
  ASSERT_FALSE(file.empty());
  AppRun run(profile.path(), {file});
  run.language.results = {Language::English};
  ASSERT_TRUE(run.start());
  QCoreApplication::processEvents();
  AppContext& c = run.context();
  ASSERT_TRUE(c.playback.active());
  EXPECT_EQ(c.playback.screenNo(), 0);  // the first screen
  EXPECT_GT(c.tables.ring.count(), 0);
}

TEST(PlaybackFrame, ExitDuringAPlaybackSavesTheLiveSetUp) {
  TempProfile profile;
  LiveSetUp live;
  {
    AppRun run(profile.path(), {"--demo"});
    run.language.results = {Language::English};
    ASSERT_TRUE(run.start());
    live = setUpOf(run.context().tables);
    run.ui().queueFile(writeRecording(profile.dir));
    run.frame().executeCommand(cmd::ReadStart);
    ASSERT_TRUE(run.context().playback.active());
    run.frame().executeCommand(cmd::Exit);
    run.end();
  }
  AppRun again(profile.path(), {"--demo"});
  ASSERT_TRUE(again.start());
  EXPECT_EQ(setUpOf(again.context().tables), live);
  again.close();
}

}  // namespace
}  // namespace vq::testing
