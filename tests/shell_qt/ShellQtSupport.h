#pragma once
// Support of the Qt shell tests: one QApplication on the offscreen platform for the whole test
// program, a Ui whose dialogs answer from a script (the status panes stay real), a scripted
// language dialog, and waiting with the event loop running.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/QtUi.h"
#include "shell/LanguageDialog.h"

namespace vq::testing {

// The program's QApplication (made on first use, on the main thread).
QApplication& qtApp();

// Runs the event loop until `done` or the time limit; returns `done()`.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
void processEvents(std::chrono::milliseconds duration = std::chrono::milliseconds(0));

struct BoxCall {
  std::string text;
  std::string caption;
  platform::Buttons buttons;
  bool onUiThread;
};

// Message boxes and file dialogs answered from queues (Cancel / nothing when empty), recorded with
// the thread they ran on.
class ScriptedQtUi : public platform::QtUi {
 public:
  using QtUi::QtUi;
  void queueAnswer(platform::Answer a) {
    std::lock_guard lock(mutex_);
    answers_.push_back(a);
  }
  void queueFile(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    files_.push_back(std::move(path));
  }
  std::vector<BoxCall> boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
  }
  std::vector<platform::FileDialogRequest> fileRequests() const {
    std::lock_guard lock(mutex_);
    return fileRequests_;
  }

 protected:
  platform::Answer showMessageBox(const QString& text, const QString& caption,
                                  platform::Buttons buttons) override;
  std::optional<std::string> showFileDialog(const platform::FileDialogRequest& request) override;

 private:
  mutable std::mutex mutex_;
  std::deque<platform::Answer> answers_;
  std::deque<std::optional<std::string>> files_;
  std::vector<BoxCall> boxes_;
  std::vector<platform::FileDialogRequest> fileRequests_;
};

// Answers from a queue of results (nothing = Cancel); records the preselection and the Cancel
// caption of the catalogue's current language at each run.
class ScriptedLanguageDialog : public LanguageDialog {
 public:
  std::deque<std::optional<Language>> results;
  std::vector<Language> preselected;
  std::vector<std::string> cancelCaptions;
  std::function<void()> onRun;  // runs inside the dialog, before it answers

  std::optional<Language> run(Language pre, const Catalogue& catalogue) override {
    preselected.push_back(pre);
    cancelCaptions.push_back(catalogue.text(Row::Abort));
    if (onRun) onRun();
    if (results.empty()) return std::nullopt;
    auto r = results.front();
    results.pop_front();
    return r;
  }
};

// A temporary folder with the path of a profile file in it.
struct TempProfile {
  QTemporaryDir dir;
  std::string path() const { return dir.filePath(QStringLiteral("velquor.ini")).toStdString(); }
  std::string read() const;  // the file's bytes, "" when missing
};

}  // namespace vq::testing

#include <memory>

#include "shell/Dialogs.h"
#include "shell/qt/Application.h"
#include "shell/qt/MainFrame.h"
#include "shell/qt/OrbanelView.h"

namespace vq::testing {

// One run of the program inside the test: an Application on a profile file, with scripted
// dialogs, fixed screen metrics (1024 × 705) and no signal handling of its own.
class AppRun {
 public:
  explicit AppRun(std::string profile, std::vector<std::string> arguments = {});
  ~AppRun();

  ScriptedLanguageDialog language;
  // Empty: the safe defaults of Dialogs (no dialog is ever shown); programDialogs: the program's
  // own (DialogHost), for runs that show none.
  std::function<std::unique_ptr<Dialogs>(AppContext&)> makeDialogs;
  bool programDialogs = false;
  bool handleSignals = false;

  // initInstance(); true when the frame is shown.
  bool start();
  // Closes the main frame as the user does and lets the events run; the Application is kept
  // until end().
  void close();
  // The application object's end (after close, or instead of it).
  void end();

  Application& app() { return *app_; }
  CMainFrame& frame() { return *app_->mainFrame(); }
  ScriptedQtUi& ui() { return *ui_; }
  AppContext& context() { return app_->context(); }

 private:
  std::string profile_;
  std::vector<std::string> arguments_;
  ScriptedQtUi* ui_ = nullptr;
  std::unique_ptr<Application> app_;
};

}  // namespace vq::testing
