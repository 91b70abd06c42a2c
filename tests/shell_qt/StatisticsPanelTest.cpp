// The statistics panel on the demo's meters: shown by its Windows item, its run figures against
// the recording written in the same run, and its texts in both languages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <sstream>

#include "ShellQtSupport.h"
#include "shell/CommandIds.h"
#include "shell/qt/StatisticsPanel.h"

namespace vq::testing {
namespace {

using namespace std::chrono_literals;

// The count column of graph `g` in a statistics table.
long countOf(const std::string& table, int g) {
  std::istringstream in(table);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("g" + std::to_string(g) + " ", 0) != 0) continue;
    std::istringstream fields(line);
    std::string graph, unit;
    long count = -1;
    fields >> graph >> unit >> count;
    return count;
  }
  return -1;
}

TEST(StatisticsPanel, TheRunsCountsAreTheRecordingsSampleLines) {
  TempProfile profile;
  AppRun run(profile.path(), {"--demo"});
  run.language.results = {Language::English};
  ASSERT_TRUE(run.start());
  CMainFrame& frame = run.frame();
  StatisticsPanel* panel = frame.statisticsPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isVisible()) << "hidden until asked for";
  frame.executeCommand(cmd::Statistics);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(frame.commandUiOf(cmd::Statistics).checked);

  const std::string file = profile.dir.filePath(QStringLiteral("stats.CMM")).toStdString();
  run.ui().queueFile(file);
  frame.executeCommand(cmd::SaveOnFile);
  frame.executeCommand(cmd::RateMax);
  frame.executeCommand(cmd::Start);
  ASSERT_TRUE(run.context().state.measurementRunning.load());
  ASSERT_TRUE(waitUntil([&] { return countOf(panel->tableText(), 1) >= 8; }, 20s))
      << panel->tableText();
  frame.executeCommand(cmd::Stop);
  const std::string table = panel->tableText();

  QFile recorded(QString::fromStdString(file));
  ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
  long sampleLines = 0;
  for (const QByteArray& line : recorded.readAll().split('\n'))
    if (line.startsWith("M ") && line.contains(" 1 ")) ++sampleLines;
  EXPECT_EQ(countOf(table, 1), sampleLines) << table;

  // Copy puts the table on the clipboard; German texts with the German menu.
  panel->findChildren<QPushButton*>().at(1)->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), panel->tableText());
  frame.setMenuLanguage(Language::German);
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("Statistik"));
  EXPECT_EQ(panel->scopeBox()->itemText(1), QStringLiteral("im Diagramm gezeigt"));

  // Reset starts the run's figures again.
  panel->findChildren<QPushButton*>().at(0)->click();
  EXPECT_EQ(countOf(panel->tableText(), 1), 0);
  frame.executeCommand(cmd::Statistics);
  EXPECT_FALSE(panel->isVisible());
  run.close();
}

}  // namespace
}  // namespace vq::testing
