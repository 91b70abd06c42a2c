/*
 * Drives the running program from a script thread and ends the process at the first check that
 * fails. start() launches run() on that thread; each step runs its body, then checks that the
 * program answers, that a live chart keeps up and that Qt has logged no new warning. Work reaches
 * the user-interface thread through its event queue, with onUi when the script needs the result
 * and post when the call may stay inside a dialog. installMessageRecorder must come before the
 * first step, as the warning list does not exist until then.
 */
#include "Journey.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QtTest/QTest>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "displays/NewestSlot.h"
#include "shell/CommandIds.h"
#include "shell/qt/Application.h"
#include "shell/qt/MainFrame.h"
#include "shell/qt/OrbanelView.h"

namespace vq::journey {

namespace {

std::mutex messagesMutex;
std::vector<std::string>* warnings = nullptr;  // never destroyed: Qt may log during exit
QtMessageHandler qtHandler = nullptr;

// Qt calls this on whichever thread logs, hence the mutex; it is released before the message is
// passed on, so printing holds up no other thread.
void record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
    std::lock_guard lock(messagesMutex);
    warnings->push_back(text.toStdString());
  }
  qtHandler(type, context, text);
}

}  // namespace

// Call it once: a second call would get record itself back as the earlier handler, and each
// message would then recurse without end. The list is made first because messages may arrive as
// soon as the handler is set.
void installMessageRecorder() {
  warnings = new std::vector<std::string>;
  qtHandler = qInstallMessageHandler(record);
}

std::size_t warningCount() {
  std::lock_guard lock(messagesMutex);
  return warnings->size();
}

// With 3 warnings before a step and 5 after it, warningsSince(3) gives the fourth and fifth; the
// result is empty when none was added.
std::string warningsSince(std::size_t from) {
  std::lock_guard lock(messagesMutex);
  std::string all;
  for (std::size_t i = from; i < warnings->size(); ++i) all += "\n  " + (*warnings)[i];
  return all;
}

Journey::Journey(Application& app, std::string name) : app_(app), name_(std::move(name)) {}

void Journey::start() {
  thread_ = std::thread([this] { thread(); });
}

// Needed before the journey is destroyed, since destroying a std::thread that is still joinable
// ends the process. Joining on the user-interface thread would leave a running script's onUi calls
// unanswered.
void Journey::join() {
  if (thread_.joinable()) thread_.join();
}

QObject* Journey::uiObject() { return QCoreApplication::instance(); }

void Journey::thread() {
  run();
  std::printf("journey %s: all %d steps passed; waiting for SIGTERM\n", name_.c_str(), stepNo_);
  std::fflush(stdout);
}

// _Exit runs no destructors and does not wait for the other thread, which may be hung; it need not
// flush the streams either, so that is done by hand.
void Journey::fail(const std::string& why) {
  std::printf("journey %s: FAIL step %d (%s): %s\n", name_.c_str(), stepNo_, step_.c_str(),
              why.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(1);
}

void Journey::step(const std::string& title, const std::function<void()>& body, bool follows) {
  ++stepNo_;
  step_ = title;
  std::printf("journey %s: step %d %s ...\n", name_.c_str(), stepNo_, title.c_str());
  std::fflush(stdout);
  const std::size_t before = warningCount();
  const auto began = std::chrono::steady_clock::now();
  body();
  expect(onUi([] { return true; }), "the program does not answer");
  if (follows && onUi([this] { return measuring(); })) {
    // A sample comes every 250 ms at the fastest rate: a chart that follows shows the newest
    // one within a few of them.
    waitFor([this] { return chartFollows(); }, 3s, "the chart does not follow the live samples");
  }
  // Read after the wait above, so warnings raised while the chart catches up count against this
  // step too.
  const std::string qt = warningsSince(before);
  expect(qt.empty(), "Qt warned:" + qt);
  const auto ms = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - began).count();
  std::printf("journey %s: step %d %s: ok (%lld ms)\n", name_.c_str(), stepNo_, title.c_str(),
              static_cast<long long>(ms));
  std::fflush(stdout);
}

// The flag is shared because either side may let go of it first; for a command that runs a dialog,
// it is set only when the dialog's loop has ended and the command is back.
std::shared_ptr<std::atomic<bool>> Journey::post(std::function<void()> f) {
  auto returned = std::make_shared<std::atomic<bool>>(false);
  QMetaObject::invokeMethod(
      uiObject(),
      [f = std::move(f), returned] {
        f();
        returned->store(true);
      },
      Qt::QueuedConnection);
  return returned;
}

// The condition is tried before the clock is read, so it is tested at least once, even with a
// limit of zero.
void Journey::waitFor(const std::function<bool()>& done, Ms limit, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (onUi(done)) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      fail(what + " (after " + std::to_string(limit.count()) + " ms; " +
           onUi([this] { return chartState(); }) + ")");
    }
    std::this_thread::sleep_for(20ms);
  }
}

CMainFrame& Journey::frame() {
  CMainFrame* f = app_.mainFrame();
  if (f == nullptr) fail("there is no main window");
  return *f;
}

// Looks only at the direct entries of each top menu, not in sub-menus; the first entry with the id
// decides.
bool Journey::triggerMenuItem(int id) {
  CMainFrame& f = frame();
  for (QAction* top : f.menuBar()->actions()) {
    QMenu* menu = top->menu();
    if (menu == nullptr) continue;
    f.updateMenu(menu);
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || a->data().toInt() != id) continue;
      if (!a->isEnabled()) return false;
      a->trigger();
      return true;
    }
  }
  return false;
}

void clickRadio(QWidget* radio) {
  // On its circle: the middle of a button stretched by its layout is beside its text.
  const int half = radio->height() / 2;
  QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(half, half));
}

QWidget* Journey::modal() { return QApplication::activeModalWidget(); }

// A held chart or a playback counts as not measuring, so step() then skips its check that the
// chart follows.
bool Journey::measuring() {
  return app_.context().state.measurementRunning.load() && !app_.context().chartHeld &&
         !app_.context().playback.active();
}

bool Journey::chartFollows() {
  const Tables& t = app_.context().tables;
  if (t.ring.count() <= 2) return false;
  return frame().chartView()->chart().view().nextIndex() == newestSlot(t.ring);
}

// Copes with a missing main window because waitFor also calls it when that window fails to appear;
// frame() would fail there and hide the real reason.
std::string Journey::chartState() {
  CMainFrame* f = app_.mainFrame();
  if (f == nullptr) return "no main window yet";
  const Tables& t = app_.context().tables;
  const ChartView& v = f->chartView()->chart().view();
  std::string modalName = "none";
  if (QWidget* m = modal()) modalName = m->metaObject()->className();
  return "chart's newest drawn slot " + std::to_string(v.nextIndex()) + ", ring's newest " +
         std::to_string(newestSlot(t.ring)) + " of " + std::to_string(t.ring.count()) +
         ", measuring " + (app_.context().state.measurementRunning.load() ? "yes" : "no") +
         ", held " + (app_.context().chartHeld ? "yes" : "no") + ", modal " + modalName;
}

void Journey::waitForModal(const char* className, Ms limit) {
  waitFor(
      [className] {
        QWidget* m = modal();
        return m != nullptr && m->inherits(className) && m->isVisible();
      },
      limit, std::string("no ") + className + " came up");
}

void Journey::escapeModal(const std::shared_ptr<std::atomic<bool>>& returned) {
  onUi([] {
    if (QWidget* m = modal()) QTest::keyClick(m, Qt::Key_Escape);
    return true;
  });
  // Both conditions are needed: the dialog can be gone while the posted command is still at work
  // on its result.
  waitFor([returned] { return returned->load() && modal() == nullptr; }, 5s,
          "the dialog did not close on Escape");
}

void Journey::acceptModal(const std::shared_ptr<std::atomic<bool>>& returned) {
  onUi([] {
    if (QWidget* m = modal()) QTest::keyClick(m, Qt::Key_Return);
    return true;
  });
  waitFor([returned] { return returned->load() && modal() == nullptr; }, 5s,
          "the dialog did not close on Return");
}

void Journey::answerFileDialog(int command, const std::string& path, const std::string& title) {
  step(title, [&] {
    auto returned = post([this, command] { triggerMenuItem(command); });
    waitForModal("QFileDialog");
    const bool typed = onUi([&path] {
      // Typed into the name field, as the user does.
      auto* name = modal()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (name == nullptr) return false;
      name->setFocus();
      name->clear();
      QTest::keyClicks(name, QString::fromStdString(path));
      return true;
    });
    expect(typed, "the file dialog has no name field");
    // Return once the name is complete (a completer's popup may take the first one).
    waitFor(
        [returned, &path] {
          if (returned->load() && modal() == nullptr) return true;
          auto* name =
              modal() ? modal()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
          if (name == nullptr) return false;
          if (name->text() != QString::fromStdString(path)) {
            name->setText(QString::fromStdString(path));
          }
          // Pressed again at each poll until the dialog is gone, which a later poll finds out;
          // hence the false.
          QTest::keyClick(name, Qt::Key_Return);
          return false;
        },
        5s, "the file dialog did not close");
  });
}

// The chart check is switched off, as this step ends when the main window has just appeared.
void Journey::answerFirstStart(bool german) {
  step(
      german ? "the first start's language dialog: Deutsch, OK"
             : "the first start's language dialog: English, OK",
      [&] {
        waitForModal("QDialog", 20s);
        const bool found = onUi([german] {
          QWidget* m = modal();
          auto* radio = m->findChild<QRadioButton*>(german ? QStringLiteral("deutsch")
                                                           : QStringLiteral("english"));
          if (radio == nullptr) return false;
          clickRadio(radio);
          QTest::keyClick(m, Qt::Key_Return);
          return true;
        });
        expect(found, "the language dialog has no choice of language");
        waitFor([this] { return app_.mainFrame() != nullptr && app_.mainFrame()->isVisible(); },
                20s, "the main window did not appear");
      },
      false);
}

void Journey::startMeasuring() {
  step("Maximum Speed, Start: samples on the chart", [&] {
    expect(onUi([this] { return triggerMenuItem(cmd::RateMax); }), "Maximum Speed is disabled");
    expect(onUi([this] { return triggerMenuItem(cmd::Start); }), "Start is disabled");
    // At 250 ms a sample, the nine asked for take a little over two seconds; the step's own check
    // then waits for the chart.
    waitFor([this] { return measuring() && app_.context().tables.ring.count() > 8; }, 20s,
            "no samples came");
  });
}

}  // namespace vq::journey
