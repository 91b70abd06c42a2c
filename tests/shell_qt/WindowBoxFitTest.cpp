// The main frame and the display windows at their stored outer boxes, and the frame's panes
// when it is widened.

#include <gtest/gtest.h>

#include <QMoveEvent>
#include <QSplitter>

#include "ShellQtSupport.h"
#include "shell/Settings.h"
#include "shell/qt/MainFrame.h"
#include "shell/qt/OrbanelView.h"
#include "shell/qt/WindowBoxFit.h"

namespace vq::testing {
namespace {

// A window manager tells the decoration some event-loop turns after the show, with the move of
// the client into its decoration: the client gives way then, and only once.
TEST(WindowBoxFit, TheClientGivesWayToADecorationToldAfterTheShow) {
  qtApp();
  struct Case {
    const char* name;
    bool decorated;
  };
  for (const Case c : {Case{"decoration told late", true}, Case{"no decoration", false}}) {
    SCOPED_TRACE(c.name);
    QWidget window;
    QMargins told;  // nothing known yet
    int fittedCalls = 0;
    const WindowBox box{100, 80, 500, 300};
    new WindowBoxFit(
        window, box, ScreenArea{0, 0, 1600, 1000}, [&] { ++fittedCalls; },
        [&](const QWidget&) { return told; });
    window.show();
    processEvents();
    EXPECT_EQ(window.size(), QSize(500, 300));  // the box's size until the decoration is known
    EXPECT_EQ(fittedCalls, 0);
    if (c.decorated) told = QMargins(1, 24, 1, 4);
    QMoveEvent reparented(QPoint(101, 104), QPoint(100, 80));
    QCoreApplication::sendEvent(&window, &reparented);
    processEvents();
    EXPECT_EQ(window.size(), c.decorated ? QSize(498, 272) : QSize(500, 300));
    EXPECT_EQ(fittedCalls, c.decorated ? 1 : 0);
    // The user's sizes later are the user's.
    window.resize(640, 480);
    QCoreApplication::sendEvent(&window, &reparented);
    processEvents();
    EXPECT_EQ(window.size(), QSize(640, 480));
  }
}

std::string datenOf(const TempProfile& profile) {
  platform::QtProfileStore store(profile.path());
  return store.read(kProfileSection, "Daten");
}

// The chart with its time axis takes what the frame gains; the big-text pane keeps its width,
// and the next start begins with the panes as they were left.
TEST(MainFramePanes, AWiderFrameWidensTheChartAndKeepsTheBigTextPane) {
  TempProfile profile;
  {
    platform::QtProfileStore store(profile.path());
    store.write(kProfileSection, "Daten",
                "1E0000  1000   1.0 10    5000  100  700  120  520  333  300    1    1    0    0"
                "    0    0");
    store.write(kProfileSection, "Fenster",
                "  100  120  600  400  358  246  614  422  460  317  716  493  563  387  819  563"
                "  665  458  819  563");
  }
  int widened = 0;
  {
    AppRun run(profile.path());
    ASSERT_TRUE(run.start());
    CMainFrame& frame = run.frame();
    ASSERT_TRUE(waitUntil([&] { return frame.frameGeometry() == QRect(100, 120, 600, 400); },
                          std::chrono::seconds(2)));
    QWidget* chart = frame.chartView();
    QWidget* big = frame.bigTextPane();
    ASSERT_EQ(chart->width(), 333);
    const int bigWidth = big->width();
    frame.resize(frame.width() + 200, frame.height());
    processEvents();
    EXPECT_EQ(chart->width(), 533);
    EXPECT_EQ(big->width(), bigWidth);
    frame.resize(frame.width() - 100, frame.height());
    processEvents();
    EXPECT_EQ(chart->width(), 433);
    EXPECT_EQ(big->width(), bigWidth);
    widened = chart->width();
    run.close();
  }
  EXPECT_EQ(datenOf(profile).substr(29, 25), "  100  800  120  520  433");
  AppRun again(profile.path());
  ASSERT_TRUE(again.start());
  EXPECT_EQ(again.frame().frameGeometry(), QRect(100, 120, 700, 400));
  EXPECT_EQ(again.frame().chartView()->width(), widened);
  again.close();
}

}  // namespace
}  // namespace vq::testing
