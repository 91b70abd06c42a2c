// The demo run: simulated meters on COM1..COM4 assigned with their graphs at its first start, a
// measurement started from the menu with samples reaching the big-text pane, and SIGTERM during
// a recorded measurement.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include "ShellQtSupport.h"
#include "core/RecordingWriter.h"
#include "shell/qt/BigTextPane.h"
#include "shell/qt/DemoMeters.h"
#include "sim/FrameSource.h"
#include "sim/MeterTraits.h"
#include "sim/SimOptions.h"

namespace vq::testing {
namespace {

using namespace std::chrono_literals;

QAction* menuAction(CMainFrame& frame, int id) {
  for (QAction* top : frame.menuBar()->actions()) {
    for (QAction* a : top->menu()->actions()) {
      if (!a->isSeparator() && a->data().toInt() == id) return a;
    }
  }
  return nullptr;
}

// The pane keeps each graph's largest value from the new samples it was sent.
int graphsInPane(const BigTextPane& pane) {
  int n = 0;
  for (int g = 0; g < kGraphCount; ++g) n += pane.view().maxRow(g).valid;
  return n;
}

int validGraphs(const Tables& t) {
  if (t.ring.count() < 2) return 0;
  const int32_t newest = t.ring.position() == 0 ? t.ring.capacity() - 1 : t.ring.position() - 1;
  const SampleRecord& s = t.ring.slot(newest);
  int n = 0;
  for (int g = 0; g < kGraphCount; ++g) n += s.kind == entry::Sample && s.graphValid[g];
  return n;
}

void startFromTheMenu(AppRun& run) {
  QAction* maxSpeed = menuAction(run.frame(), 32773);
  QAction* start = menuAction(run.frame(), 32771);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(maxSpeed, nullptr);
  maxSpeed->trigger();
  processEvents();
  start->trigger();
  processEvents();
}

TEST(Demo, AFirstStartAssignsTheMetersAndStartFromTheMenuShowsLiveValues) {
  TempProfile profile;
  AppRun run(profile.path(), {"--demo"});
  run.programDialogs = true;
  run.language.results = {Language::English};
  ASSERT_TRUE(run.start());
  const Tables& t = run.context().tables;
  for (int p = 0; p < kPortCount; ++p) {
    EXPECT_EQ(t.ports[p].meterType, p + 2) << p;  // Metrix 3 3/4, Metrix 4 1/2, VC 506, GDM 705
    EXPECT_FALSE(t.graphs[p].slotFree);
    EXPECT_EQ(t.graphs[p].source[0], p);
    EXPECT_EQ(run.context().portPaths.path(p), run.app().demo()->path(p));
  }
  startFromTheMenu(run);
  ASSERT_TRUE(run.context().state.measurementRunning.load())
      << run.frame().statusPaneText(0).toStdString();
  auto* pane = dynamic_cast<BigTextPane*>(run.frame().bigTextPane());
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(waitUntil(
      [&] { return run.frame().chartView()->samplesDrawn() >= 3 && graphsInPane(*pane) == 4; },
      20s))
      << "samples " << run.frame().chartView()->samplesDrawn() << ", graphs in the pane "
      << graphsInPane(*pane) << ", pane 0 " << run.frame().statusPaneText(0).toStdString();
  EXPECT_EQ(validGraphs(t), 4);
  EXPECT_GE(run.frame().chartView()->samplesDrawn(), 3);

  run.frame().executeCommand(32772);  // Stop
  EXPECT_FALSE(run.context().state.measurementRunning.load());
  run.close();
  // The demo's first start is remembered: the next one does not ask again.
  AppRun second(profile.path(), {"--demo"});
  ASSERT_TRUE(second.start());
  EXPECT_TRUE(second.language.preselected.empty());
  EXPECT_EQ(second.context().tables.ports[3].meterType, meter::Gdm705);
}

std::vector<std::string> lines(const std::string& path, bool& endsWithNewline) {
  QFile f(QString::fromStdString(path));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  const std::string bytes = f.readAll().toStdString();
  endsWithNewline = !bytes.empty() && bytes.back() == '\n';
  std::vector<std::string> out;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(Demo, SigtermDuringARecordedMeasurementLeavesACompleteFileAndSavedSettings) {
  TempProfile profile;
  const std::string file = profile.dir.filePath(QStringLiteral("demo.CMM")).toStdString();
  AppRun run(profile.path(), {"--demo"});
  run.handleSignals = true;
  run.language.results = {Language::German};
  ASSERT_TRUE(run.start());
  run.ui().queueFile(file);
  run.frame().executeCommand(57601);  // Save on File
  ASSERT_TRUE(run.context().recorder.isRecording());
  startFromTheMenu(run);
  ASSERT_TRUE(run.context().state.measurementRunning.load());
  ASSERT_TRUE(waitUntil([&] { return validGraphs(run.context().tables) == 4; }, 20s));
  processEvents(600ms);

  ::raise(SIGTERM);
  ASSERT_TRUE(waitUntil([&] { return run.frame().chartViewEnded(); }, 10s));
  EXPECT_FALSE(run.frame().isVisible());
  run.end();  // the application's end closes the recording

  bool complete = false;
  const std::vector<std::string> l = lines(file, complete);
  EXPECT_TRUE(complete);
  ASSERT_GE(l.size(), 10u);
  EXPECT_EQ(l[0].substr(0, 2), "U ");
  for (int p = 0; p < 4; ++p)
    EXPECT_EQ(l[1 + p], "C " + std::to_string(p + 1) + " " + std::to_string(p + 2));
  for (int g = 0; g < 4; ++g) EXPECT_EQ(l[5 + g].substr(0, 4), "K " + std::to_string(g + 1) + " ");
  int samples = 0;
  for (std::size_t i = 9; i < l.size(); ++i) {
    EXPECT_EQ(l[i].substr(0, 2), "M ") << i;
    samples += l[i].rfind("M ", 0) == 0;
  }
  EXPECT_GE(samples, 2);

  platform::QtProfileStore store(profile.path());
  const std::string daten = store.read("Orbanel", "Daten");
  EXPECT_EQ(daten.substr(0, 12), "1D2345   250");
  EXPECT_FALSE(store.read("Orbanel", "Kurve3").empty());
  // The demo's pseudo-terminals are not kept as the ports of the profile.
  EXPECT_EQ(store.read("Orbanel", "Ports"), "");
}

DemoMeters* exitingDemo = nullptr;

// Registered before the meters start, so it runs after whatever they leave to exit().
void failWhenMetersStillRun() {
  for (int p = 0; p < kPortCount; ++p) {
    if (exitingDemo->meter(p) != nullptr) std::_Exit(3);
  }
}

// Qt ends the program with exit() when the X11 connection breaks (the X server of a Ctrl+C'd
// scripts/run-demo.sh). exit() destroys the static tables the meters' threads read: one run in
// thirty crashed.
TEST(DemoDeathTest, ExitWhileTheMetersRunStopsThemBeforeTheStaticTablesGo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(failWhenMetersStillRun);
        exitingDemo = new DemoMeters;
        std::string error;
        if (!exitingDemo->start(error)) std::_Exit(4);
        std::exit(1);
      },
      ::testing::ExitedWithCode(1), "");
}

// The GDM 705 streams at line speed, about 37 frames a second, and its sine's period counts
// frames: 240 of them made the "slow sine" swing 8 degrees in 3 s.
TEST(Demo, TheGdm705TemperatureIsASlowSine) {
  SimOptions options;
  std::string error;
  ASSERT_TRUE(parseSimOptions(DemoMeters::meterOptions(3), options, error)) << error;
  ASSERT_EQ(options.meterType, meter::Gdm705);
  ASSERT_EQ(options.wave.shape, WaveShape::Sine);
  const double frameMs =
      std::max<double>(options.gdmIntervalMs(),
                       static_cast<double>(FrameSource(options).transmissionAt(1).bytes.size()) *
                           meterTraits(options.meterType)->byteMs);
  const double periodS = options.wave.period * frameMs / 1000.0;
  EXPECT_GE(periodS, 120.0);
  // The steepest change within one second, over a whole period.
  const auto perSecond = static_cast<uint64_t>(1000.0 / frameMs);
  double steepest = 0;
  for (uint64_t n = 0; n < static_cast<uint64_t>(options.wave.period); n += 7)
    steepest = std::max(steepest,
                        std::fabs(options.wave.valueAt(n + perSecond) - options.wave.valueAt(n)));
  EXPECT_LT(steepest, 0.25) << "degrees per second; period " << periodS << " s";
}

}  // namespace
}  // namespace vq::testing
