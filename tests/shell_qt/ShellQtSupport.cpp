/*
 * Runs the Qt shell tests on one shared QApplication and replaces the user with scripted answers.
 * Tests drive the event loop themselves through processEvents() and waitUntil(), so queued work
 * reaches the UI thread only while one of these, or a nested Qt loop, is running. AppRun builds an
 * Application whose Ui and language dialog take their answers from queues; the test fills the
 * language queue before start(), but can reach the Ui only once start() has created it.
 */
#include "ShellQtSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include "shell/qt/DialogHost.h"

namespace vq::testing {

QApplication& qtApp() {
  // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
  // static. The application itself is never deleted.
  static int argc = 1;
  static char name[] = "shell_qt_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // The platform must be chosen before the QApplication is constructed; a value already set in
    // the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

void processEvents(std::chrono::milliseconds duration) {
  QElapsedTimer timer;
  timer.start();
  // The body runs at least once, so the default duration of 0 still makes one pass over the
  // pending events.
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
    if (duration.count() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (timer.elapsed() < duration.count());
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before the time, so one that already holds succeeds even with a limit
  // of 0. It is called on the waiting thread, between rounds of events.
  while (!done()) {
    if (timer.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

platform::Answer ScriptedQtUi::showMessageBox(const QString& text, const QString& caption,
                                              platform::Buttons buttons) {
  std::lock_guard lock(mutex_);
  const bool ui = QThread::currentThread() == QCoreApplication::instance()->thread();
  // The call is recorded before the answer is looked up, so a box without a queued answer is still
  // counted.
  boxes_.push_back({text.toStdString(), caption.toStdString(), buttons, ui});
  if (answers_.empty()) return platform::Answer::Cancel;
  const platform::Answer a = answers_.front();
  answers_.pop_front();
  return a;
}

std::optional<std::string> ScriptedQtUi::showFileDialog(const platform::FileDialogRequest& r) {
  std::lock_guard lock(mutex_);
  fileRequests_.push_back(r);
  // An empty queue and a queued nullopt both come back as nullopt, a dialog left without a file.
  if (files_.empty()) return std::nullopt;
  auto f = files_.front();
  files_.pop_front();
  return f;
}

std::string TempProfile::read() const {
  QFile f(QString::fromStdString(path()));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

}  // namespace vq::testing

namespace vq::testing {

namespace {

// The program's dialogs, except that the language is answered from the script.
class ScriptedLanguageHost : public DialogHost {
 public:
  ScriptedLanguageHost(AppContext& app, LanguageDialog& language)
      : DialogHost(app), language_(language) {}
  LanguageDialog* languageDialog() override { return &language_; }

 private:
  LanguageDialog& language_;
};

}  // namespace

AppRun::AppRun(std::string profile, std::vector<std::string> arguments)
    : profile_(std::move(profile)), arguments_(std::move(arguments)) {
  // The QApplication exists from here on, so a test may set up timers before start().
  qtApp();
}

AppRun::~AppRun() { end(); }

bool AppRun::start() {
  qtApp();
  std::vector<std::string> args = arguments_;
  args.push_back("--profile");
  args.push_back(profile_);
  CommandLine line = parseCommandLine(args);
  if (line.outcome != CommandLine::Outcome::Run) return false;
  Application::Options options;
  options.languageDialog = &language;
  options.makeDialogs = makeDialogs;
  // A test's own makeDialogs goes first; without one, programDialogs chooses between the plain
  // Dialogs and the program's own with a scripted language dialog.
  if (!options.makeDialogs && !programDialogs) {
    options.makeDialogs = [](AppContext&) { return std::make_unique<Dialogs>(); };
  }
  if (!options.makeDialogs && programDialogs) {
    options.makeDialogs = [this](AppContext& app) -> std::unique_ptr<Dialogs> {
      return std::make_unique<ScriptedLanguageHost>(app, language);
    };
  }
  options.metrics = FrameMetrics{};
  options.handleSignals = handleSignals;
  options.makeUi = [this](platform::QtUiThread& hand) {
    auto ui = std::make_unique<ScriptedQtUi>(hand);
    // The Application gets the ownership; ui_ only borrows the pointer and is valid no longer than
    // app_.
    ui_ = ui.get();
    return ui;
  };
  app_ = std::make_unique<Application>(std::move(line), std::move(options));
  // On failure app_ is kept, so a test can still ask for its exit code or the absent frame.
  if (!app_->initInstance()) return false;
  processEvents();
  return true;
}

void AppRun::close() {
  // Does nothing before start() or when no frame was created.
  if (!app_ || !app_->mainFrame()) return;
  app_->mainFrame()->close();
  processEvents();
}

void AppRun::end() {
  // May be called again, as the destructor does after an explicit end(): resetting an empty
  // pointer has no effect.
  app_.reset();
  ui_ = nullptr;
}

}  // namespace vq::testing
