// The program's own command-line options, the main frame's placement clamp at creation, and a
// frame closed maximised.

#include <gtest/gtest.h>

#include "ShellQtSupport.h"
#include "shell/FrameGeometry.h"
#include "shell/qt/CommandLine.h"
#include "shell/qt/StationWatch.h"

namespace vq::testing {
namespace {

TEST(CommandLine, OurOptionsAreTakenAndAnythingElseIsRefused) {
  qtApp();
  struct Case {
    std::vector<std::string> args;
    CommandLine::Outcome outcome;
    bool demo;
    const char* profile;  // null: none
    const char* com2;     // null: not given
  };
  const Case cases[] = {
      {{}, CommandLine::Outcome::Run, false, nullptr, nullptr},
      {{"--demo"}, CommandLine::Outcome::Run, true, nullptr, nullptr},
      {{"--profile", "/tmp/p.ini", "--port", "2=/dev/ttyUSB1"},
       CommandLine::Outcome::Run,
       false,
       "/tmp/p.ini",
       "/dev/ttyUSB1"},
      {{"--port=2=/dev/serial/by-id/x", "--demo"},
       CommandLine::Outcome::Run,
       true,
       nullptr,
       "/dev/serial/by-id/x"},
      {{"--port", "5=/dev/ttyS0"}, CommandLine::Outcome::Error, false, nullptr, nullptr},
      {{"--port", "2="}, CommandLine::Outcome::Error, false, nullptr, nullptr},
      {{"--profile"}, CommandLine::Outcome::Error, false, nullptr, nullptr},
      {{"--colour"}, CommandLine::Outcome::Error, false, nullptr, nullptr},
      {{"a.CMM", "stray"}, CommandLine::Outcome::Error, false, nullptr, nullptr},
      {{"--help"}, CommandLine::Outcome::Exit, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const CommandLine line = parseCommandLine(c.args);
    const std::string args = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(line.outcome, c.outcome) << args;
    if (c.outcome == CommandLine::Outcome::Error) {
      EXPECT_FALSE(line.message.empty()) << args;
      continue;
    }
    if (c.outcome != CommandLine::Outcome::Run) continue;
    EXPECT_EQ(line.demo, c.demo) << args;
    EXPECT_EQ(line.profile.has_value(), c.profile != nullptr) << args;
    if (c.profile) {
      EXPECT_EQ(*line.profile, c.profile);
    }
    EXPECT_EQ(line.portGiven(1), c.com2 != nullptr) << args;
    EXPECT_FALSE(line.portGiven(0));

    // Given ports replace the stored ones for the run; the others stay.
    platform::PortPaths paths;
    paths.setPath(0, "/dev/ttyUSB0");
    paths.setPath(1, "/dev/ttyUSB9");
    applyGivenPorts(line, paths);
    EXPECT_EQ(paths.path(0), "/dev/ttyUSB0");
    EXPECT_EQ(paths.path(1), c.com2 ? c.com2 : "/dev/ttyUSB9");
  }
}

TEST(CommandLine, WatchTakesAStationsUrlAndRefusesOneThatNamesNone) {
  qtApp();
  const CommandLine good =
      parseCommandLine({"--watch", "mqtt://viewer@broker.lab:1884/lab/velquor/bench-7"});
  ASSERT_EQ(good.outcome, CommandLine::Outcome::Run) << good.message;
  std::string error;
  const std::optional<WatchTarget> t = parseWatchUrl(*good.watch, error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(t->url.user, "viewer");
  EXPECT_EQ(t->url.port, 1884);
  EXPECT_EQ(t->prefix, "lab/velquor");
  EXPECT_EQ(t->station, "bench-7");
  for (const char* bad : {"mqtt://broker", "mqtt://broker/bench-7", "mqtt://broker/velquor/+",
                          "http://broker/velquor/b1", "mqtt://u:secret@broker/velquor/b1"}) {
    const CommandLine line = parseCommandLine({"--watch", bad});
    EXPECT_EQ(line.outcome, CommandLine::Outcome::Error) << bad;
    EXPECT_EQ(line.message.rfind("--watch: ", 0), 0u) << line.message;
    EXPECT_EQ(line.message.find("secret"), std::string::npos) << line.message;
  }

  // The certificate authority goes with a broker reached by TLS.
  const CommandLine tls = parseCommandLine(
      {"--watch", "mqtts://broker.lab/velquor/b1", "--mqtt-cafile", "/etc/velquor/ca.crt"});
  ASSERT_EQ(tls.outcome, CommandLine::Outcome::Run) << tls.message;
  EXPECT_EQ(tls.caFile, "/etc/velquor/ca.crt");
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--mqtt-cafile", "ca.crt"},
        {"--watch", "mqtt://broker.lab/velquor/b1", "--mqtt-cafile", "ca.crt"}}) {
    const CommandLine line = parseCommandLine(bad);
    EXPECT_EQ(line.outcome, CommandLine::Outcome::Error);
    EXPECT_EQ(line.message, "--mqtt-cafile goes with an mqtts:// --watch URL");
  }
}

// Before the QApplication exists (no display needed), Qt's own options are passed over and ours
// are answered: velquor --bogus without a display used to abort in Qt's platform start.
TEST(CommandLine, BeforeQtItPassesOverQtsOptionsAndAnswersOurs) {
  struct Case {
    std::vector<std::string> args;
    CommandLine::Outcome outcome;
    const char* message;  // part of it; "" when none is looked at
  };
  const Case cases[] = {
      {{"-platform", "offscreen", "--demo"}, CommandLine::Outcome::Run, ""},
      {{"--platform=offscreen", "-display", ":3", "-geometry", "800x600+0+0", "-reverse"},
       CommandLine::Outcome::Run,
       ""},
      {{"-style=fusion", "--stylesheet", "a.qss", "-qwindowtitle", "T", "--profile", "/tmp/p.ini"},
       CommandLine::Outcome::Run,
       ""},
      {{"--bogus"}, CommandLine::Outcome::Error, "bogus"},
      {{"-platform", "offscreen", "--bogus"}, CommandLine::Outcome::Error, "bogus"},
      {{"-platform"}, CommandLine::Outcome::Error, ""},  // no value: not Qt's, so refused
      {{"-reverse=1"}, CommandLine::Outcome::Error, ""},
      {{"--help", "-display", ":3"}, CommandLine::Outcome::Exit, "--manual LANG"},
      {{"-v"}, CommandLine::Outcome::Exit, "velquor 1."},
      {{"--manual", "de"}, CommandLine::Outcome::Run, ""},
      {{"--manual", "fr"}, CommandLine::Outcome::Error, "\"fr\""},
      {{"--manual"}, CommandLine::Outcome::Error, ""},
  };
  for (const Case& c : cases) {
    const CommandLine line = parseCommandLineBeforeQt(c.args);
    std::string args;
    for (const std::string& a : c.args) args += a + " ";
    EXPECT_EQ(line.outcome, c.outcome) << args << line.message;
    EXPECT_NE(line.message.find(c.message), std::string::npos) << args << line.message;
  }
  EXPECT_EQ(parseCommandLineBeforeQt({"--manual", "de"}).manual, Language::German);
  EXPECT_EQ(parseCommandLineBeforeQt({"--manual", "en"}).manual, Language::English);
  EXPECT_FALSE(parseCommandLineBeforeQt({"--demo"}).manual.has_value());
  EXPECT_EQ(*parseCommandLineBeforeQt({"-style=fusion", "--profile", "/tmp/p.ini"}).profile,
            "/tmp/p.ini");
}

TEST(FramePlacement, TheStoredPlacementGrowsByMenuAndEdgesAndIsKeptOnTheScreen) {
  const FrameMetrics m;  // 1024 × 705, menu 19, edges 2
  struct Case {
    FramePlacement stored, expected;
  };
  const Case cases[] = {
      // First-start placement: bottom + 3·19 + 4·2, right + 4·2.
      {{256, 768, 176, 528}, {256, 776, 176, 593}},
      // A right edge beyond the screen is cut back to left + 200.
      {{300, 1100, 100, 400}, {300, 500, 100, 465}},
      // Left beyond W − 200 or negative goes to 0; so does top beyond H − 100.
      {{900, 950, 650, 700}, {0, 958, 0, 100}},
      {{-5, 600, -1, 300}, {0, 608, 0, 365}},
      // Too narrow or too low: the minimum of 200 × 100.
      {{100, 150, 100, 110}, {100, 300, 100, 200}},
      // A bottom beyond the screen after growing.
      {{0, 500, 0, 690}, {0, 508, 0, 100}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(framePlacementAtCreation(c.stored, m), c.expected)
        << c.stored.left << " " << c.stored.right << " " << c.stored.top << " " << c.stored.bottom;
  }
}

// Closed maximised, the frame comes back maximised, and its normal box is the one it had before.
TEST(FramePlacement, AFrameClosedMaximisedComesBackMaximisedWithItsNormalBox) {
  using namespace std::chrono_literals;
  TempProfile profile;
  QRect normal;
  {
    AppRun run(profile.path());
    run.language.results = {Language::English};
    ASSERT_TRUE(run.start());
    processEvents(50ms);
    normal = run.frame().geometry();
    run.frame().setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(waitUntil([&] { return run.frame().isMaximized(); }, 5s));
    run.close();
  }
  EXPECT_NE(profile.read().find("Maximiert=1"), std::string::npos) << profile.read();
  {
    AppRun run(profile.path());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(waitUntil([&] { return run.frame().isMaximized(); }, 5s));
    run.frame().setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(waitUntil([&] { return !run.frame().isMaximized(); }, 5s));
    EXPECT_TRUE(waitUntil([&] { return run.frame().geometry().size() == normal.size(); }, 5s))
        << run.frame().geometry().width() << "x" << run.frame().geometry().height();
    run.close();
  }
  EXPECT_NE(profile.read().find("Maximiert=0"), std::string::npos);
}

}  // namespace
}  // namespace vq::testing
