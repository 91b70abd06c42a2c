// Reports that repeat at every poll cycle (a full disk, an unplugged meter) while their box is
// open: one box per report, counting, with the windows still usable.

#include <gtest/gtest.h>

#include <QDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>

#include "ShellQtSupport.h"
#include "platform/qt/QtUiThread.h"

namespace vq::testing {
namespace {

using namespace std::chrono_literals;

std::vector<QMessageBox*> visibleBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible())
      boxes.push_back(box);
  return boxes;
}

struct Seen {
  std::vector<std::string> texts;
  bool windowsUsable = false;
};

// The reports come as the evaluation's do, one posted event after the other; each posts the
// next before it asks for its box, so a box that blocks would have the next one opened inside
// it.
class Reports {
 public:
  Reports(platform::QtUi& ui, int writeErrors, int outputEvery)
      : ui_(ui), left_(writeErrors), outputEvery_(outputEvery) {}
  void start() { post(); }
  bool done() const { return done_; }
  Seen seen;

 private:
  void post() {
    QMetaObject::invokeMethod(
        qApp, [this] { next(); }, Qt::QueuedConnection);
  }
  void next() {
    if (left_ == 0) {
      for (QMessageBox* box : visibleBoxes()) seen.texts.push_back(box->text().toStdString());
      seen.windowsUsable = QApplication::activeModalWidget() == nullptr;
      done_ = true;
      for (QMessageBox* box : visibleBoxes()) box->done(QMessageBox::Ok);
      return;
    }
    const int n = left_--;
    post();
    ui_.messageBox("Write error", "Velquor", platform::Buttons::Ok);
    if (n % outputEvery_ == 0) ui_.messageBox("Output error", "Velquor", platform::Buttons::Ok);
  }
  platform::QtUi& ui_;
  int left_;
  int outputEvery_;
  bool done_ = false;
};

TEST(ReportBoxes, ARepeatedReportIsOneBoxThatCountsAndLeavesTheWindowsUsable) {
  qtApp();
  QWidget mainWindow;
  mainWindow.show();
  platform::QtUiThread hand;
  platform::QtUi ui(hand);
  ui.setDialogParent(&mainWindow);

  Reports reports(ui, 30, 6);
  // Boxes still coming once the reports are over (boxes that block and are unwound) are closed.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (reports.done())
      for (QMessageBox* box : visibleBoxes()) box->done(QMessageBox::Ok);
  });
  closer.start(5);
  reports.start();
  ASSERT_TRUE(waitUntil([&] { return reports.done(); }, 5s));
  ASSERT_TRUE(waitUntil([] { return visibleBoxes().empty(); }, 5s));
  std::sort(reports.seen.texts.begin(), reports.seen.texts.end());
  EXPECT_EQ(reports.seen.texts,
            (std::vector<std::string>{"Output error\n\n(5\u00D7)", "Write error\n\n(30\u00D7)"}));
  EXPECT_TRUE(reports.seen.windowsUsable);

  // Once closed, the report opens a box of its own again, counting from one.
  processEvents();
  ui.messageBox("Write error", "Velquor", platform::Buttons::Ok);
  const std::vector<QMessageBox*> again = visibleBoxes();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]->text().toStdString(), "Write error");
  again[0]->done(QMessageBox::Ok);
  processEvents();
}

// Over a modal dialog a report must be modal too (the dialog would hold it out of reach
// otherwise); repeats are counted in it all the same.
TEST(ReportBoxes, OverAModalDialogTheReportIsModalAndStillCounts) {
  qtApp();
  platform::QtUiThread hand;
  platform::QtUi ui(hand);
  QDialog dialog;
  std::string shown;
  bool modalBox = false;
  // Boxes that pile up instead are closed after a while, so the test ends.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    for (QMessageBox* box : visibleBoxes()) box->done(QMessageBox::Ok);
  });
  closer.start(1000);
  QMetaObject::invokeMethod(
      &dialog,
      [&] {
        QMetaObject::invokeMethod(
            &dialog,
            [&] {
              for (int i = 0; i < 3; ++i)
                ui.messageBox("Write error", "Velquor", platform::Buttons::Ok);
              const auto boxes = visibleBoxes();
              if (boxes.size() == 1) {
                shown = boxes[0]->text().toStdString();
                modalBox = QApplication::activeModalWidget() == boxes[0];
                boxes[0]->done(QMessageBox::Ok);
              }
            },
            Qt::QueuedConnection);
        ui.messageBox("Write error", "Velquor", platform::Buttons::Ok);
        dialog.accept();
      },
      Qt::QueuedConnection);
  dialog.exec();
  EXPECT_TRUE(modalBox);
  EXPECT_EQ(shown, "Write error\n\n(4\u00D7)");
  EXPECT_TRUE(visibleBoxes().empty());
}

}  // namespace
}  // namespace vq::testing
