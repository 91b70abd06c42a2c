// The cursor panel on the demo's meters: shown by its Windows item, the chart takes the cursors
// only while it is shown, and a click and a key on the chart show up in the table at once.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include "ShellQtSupport.h"
#include "displays/qt/ChartWidget.h"
#include "shell/CommandIds.h"
#include "shell/qt/CursorPanel.h"
#include "shell/qt/OrbanelView.h"
#include "shell/qt/StatisticsPanel.h"

namespace vq::testing {
namespace {

using namespace std::chrono_literals;

// A press of the left button as the window system delivers it.
void press(QWidget& widget, QPoint at, Qt::KeyboardModifiers modifiers = {}) {
  QMouseEvent event(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, modifiers);
  QCoreApplication::sendEvent(&widget, &event);
}
void key(QWidget& widget, int code) {
  QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &event);
}

TEST(CursorPanel, ItsItemShowsItAndTheChartsCursorsTheClickAndTheKeysFillItsTable) {
  TempProfile profile;
  AppRun run(profile.path(), {"--demo"});
  run.language.results = {Language::English};
  ASSERT_TRUE(run.start());
  CMainFrame& frame = run.frame();
  CursorPanel* panel = frame.cursorPanel();
  ASSERT_NE(panel, nullptr);
  ChartWidget& chart = frame.chartView()->chart();
  EXPECT_FALSE(panel->isVisible()) << "hidden until asked for";
  EXPECT_FALSE(chart.view().cursorsShown());

  frame.executeCommand(cmd::RateMax);
  frame.executeCommand(cmd::Start);
  ASSERT_TRUE(waitUntil([&] { return frame.chartView()->samplesDrawn() >= 6; }, 20s));
  frame.executeCommand(cmd::Cursors);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(frame.commandUiOf(cmd::Cursors).checked);
  EXPECT_TRUE(chart.view().cursorsShown());

  const int32_t left = chart.view().layout().leftMargin;
  const int y = chart.surface().height() / 2;
  press(chart.surface(), QPoint(left + 2, y));
  press(chart.surface(), QPoint(left + 5, y), Qt::ShiftModifier);
  key(chart.surface(), Qt::Key_Right);
  const CursorPair& cursors = chart.view().cursors();
  ASSERT_TRUE(cursors[Cursor::A] && cursors[Cursor::B]);
  const std::string table = panel->tableText();
  for (const Cursor c : {Cursor::A, Cursor::B}) {
    const std::string time =
        cursorTimeText(cursors[c]->time, run.context().clock, Language::English);
    EXPECT_NE(table.find(time), std::string::npos) << time << "\n" << table;
  }
  // The statistics between the cursors: A one column on from its click, to B.
  StatisticsPanel* statistics = frame.statisticsPanel();
  statistics->scopeBox()->setCurrentIndex(2);
  const std::string between = statistics->tableText();
  EXPECT_NE(between.find("g1    V               3 "), std::string::npos) << between;

  panel->findChild<QPushButton*>()->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), panel->tableText());
  frame.setMenuLanguage(Language::German);
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("Cursor"));

  frame.executeCommand(cmd::Cursors);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(chart.view().cursorsShown());
  frame.executeCommand(cmd::Stop);
  run.close();
}

}  // namespace
}  // namespace vq::testing
