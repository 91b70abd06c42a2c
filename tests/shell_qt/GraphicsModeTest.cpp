// The GDM 705 graphics mode from the frame: the command opens the demo's GDM 705 (COM4), its
// reader takes the screen blocks the meter sends into the shown screen, Stop ends the mode.

#include <gtest/gtest.h>

#include "ShellQtSupport.h"
#include "acquisition/GraphicsReceiver.h"

namespace vq::testing {
namespace {

using namespace std::chrono_literals;

TEST(GraphicsMode, TheDemosGdm705PassesTheDataCheckWithoutAQuestion) {
  // Like a real GDM 705 the demo's meter streams without pauses, so the data check's reads,
  // which end at a 100 ms gap, get whole frames.
  for (int start = 0; start < 5; ++start) {
    SCOPED_TRACE(start);
    TempProfile profile;
    AppRun run(profile.path(), {"--demo"});
    run.language.results = {Language::English};
    ASSERT_TRUE(run.start());
    processEvents(std::chrono::milliseconds(97 * start));  // the check begins anywhere in a frame
    run.frame().executeCommand(32822);                     // Start GDM705 Graphics mode
    EXPECT_TRUE(run.context().state.graphicsMode.load());
    EXPECT_TRUE(run.ui().boxes().empty())
        << (run.ui().boxes().empty() ? std::string() : run.ui().boxes().back().text);
    run.frame().executeCommand(32772);  // Stop
    run.close();
  }
}

TEST(GraphicsMode, TheCommandShowsTheScreensOfTheDemosGdm705UntilStop) {
  TempProfile profile;
  AppRun run(profile.path(), {"--demo"});
  run.language.results = {Language::English};
  ASSERT_TRUE(run.start());
  AppContext& c = run.context();
  // A meter that streamed unread for a while may hand the data check only the tail of a frame;
  // the question that follows is answered with OK, which starts the mode anyway.
  run.ui().queueAnswer(platform::Answer::Ok);
  run.frame().executeCommand(32822);  // Start GDM705 Graphics mode
  ASSERT_TRUE(c.state.graphicsMode.load())
      << run.frame().statusPaneText(0).toStdString() << " / "
      << (run.ui().boxes().empty() ? std::string("no box") : run.ui().boxes().back().text);
  EXPECT_TRUE(c.state.measurementRunning.load());
  EXPECT_EQ(run.frame().statusPaneText(0),
            QStringLiteral("Press MIN/MAX or Storage F3 Buttom to transfer data"));
  EXPECT_FALSE(run.frame().commandUiOf(32822).enabled);
  EXPECT_FALSE(run.frame().commandUiOf(32771).enabled);

  run.app().demo()->meter(3)->sendScreen();  // the ramp pattern: byte k is k mod 256
  auto ramp = [&] {
    const GraphicsScreen shown = loadGraphicsScreen(c.graphicsScreen);
    for (int k = 0; k < kGraphicsScreenSize; ++k) {
      if (shown[k] != static_cast<uint8_t>(k % 256)) return false;
    }
    return true;
  };
  EXPECT_TRUE(waitUntil(ramp, 10s));

  run.frame().executeCommand(32772);  // Stop
  EXPECT_FALSE(c.state.graphicsMode.load());
  EXPECT_FALSE(c.state.measurementRunning.load());
  EXPECT_EQ(run.frame().statusPaneText(0), QStringLiteral("Stop"));
  run.close();
}

}  // namespace
}  // namespace vq::testing
