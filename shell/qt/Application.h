#pragma once
// The application object: everything that lives for the whole run, initInstance (the settings,
// the first start's language choice, the ring, the main frame), the end of the program on
// SIGINT and SIGTERM, and the application's own end (the frame, an open recording, the display
// windows that are still open).
//
// initInstance, in order: the profile (the user's, the demo's own, or --profile FILE); the
// settings, and at the first start the language dialog until OK (and, in the demo, the meters
// assigned with their graphs); the ring; the port paths (stored, then --port and the demo's);
// the main frame with the menu of the language, titled "Velquor", shown.
//
// Ownership and threads: made on the user-interface thread after the QApplication, destroyed
// before it. Tests make one per simulated program run.

#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "acquisition/AcquisitionState.h"
#include "acquisition/Detect.h"
#include "core/AppSettings.h"
#include "core/Catalogue.h"
#include "core/GraphicsScreen.h"
#include "core/Playback.h"
#include "core/RecordingWriter.h"
#include "core/Tables.h"
#include "core/TimeAxis.h"
#include "displays/ViewRouter.h"
#include "platform/MessageQueue.h"
#include "platform/PortPaths.h"
#include "platform/qt/QtMessageBus.h"
#include "platform/qt/QtProfileStore.h"
#include "platform/qt/QtUi.h"
#include "platform/qt/QtUiThread.h"
#include "platform/qt/QtUiTimer.h"
#include "shell/AppContext.h"
#include "shell/Dialogs.h"
#include "shell/FrameGeometry.h"
#include "shell/Settings.h"
#include "shell/qt/CommandLine.h"
#include "shell/qt/DemoMeters.h"
#include "shell/qt/FrameDetectUi.h"
#include "shell/qt/LanguageChoiceDialog.h"
#include "shell/qt/SignalPipe.h"

class QWidget;

namespace vq {

class CMainFrame;

class Application {
 public:
  // What a test (or another embedding) replaces; the defaults are the program's own.
  struct Options {
    // Dialogs of the program; empty: DialogHost.
    std::function<std::unique_ptr<Dialogs>(AppContext&)> makeDialogs;
    // The language dialog when the dialogs have none; null: QtLanguageDialog.
    LanguageDialog* languageDialog = nullptr;
    // The Ui backend; empty: QtUi.
    std::function<std::unique_ptr<platform::QtUi>(platform::QtUiThread&)> makeUi;
    // The big-text pane; empty: BIGTEXTView (BigTextPane).
    std::function<QWidget*(QWidget* parent, AppContext& app)> makeBigTextPane;
    // Screen metrics; unset: from the primary screen.
    std::optional<FrameMetrics> metrics;
    bool handleSignals = true;
  };

  Application(CommandLine line, Options options);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // True when the main frame was created and shown; otherwise the program ends with exitCode().
  bool initInstance();
  int exitCode() const { return exitCode_; }
  // The message loop; returns the program's exit code.
  int exec();

  // Ends the program the normal way (SIGINT, SIGTERM): open dialogs are left as with Cancel,
  // then the main frame is closed.
  void requestEnd();
  bool endRequested() const { return endRequested_; }

  CMainFrame* mainFrame() const { return frame_.get(); }
  AppContext& context() { return context_; }
  Dialogs& dialogs() { return *dialogs_; }
  platform::QtUi& ui() { return *ui_; }
  platform::MessageQueue& queue() { return queue_; }
  DemoMeters* demo() const { return demo_.get(); }
  const std::string& profileFile() const { return profileFile_; }
  static FrameMetrics screenMetrics();

 private:
  std::unique_ptr<platform::QtProfileStore> openProfile();
  bool firstStart();
  // --watch: the frame shows the station; false when it cannot (said on stderr).
  bool startWatch(const std::string& url);
  LanguageDialog* languageDialog();
  void loadPorts();
  void savePorts();
  void endPendingDialogs();

  CommandLine line_;
  Options options_;

  Catalogue catalogue_;
  Tables tables_;
  AppSettings settings_;
  AcquisitionState state_;
  GraphicsScreen graphicsScreen_{};
  TimeAxis timeAxis_;
  bool chartHeld_ = false;

  platform::MessageQueue queue_;
  platform::QtMessageBus qtBus_{queue_};
  ViewRouter views_{queue_};
  platform::QtUiThread uiThread_;
  std::unique_ptr<platform::QtUi> ui_;
  platform::QtUiTimer pollTimer_;
  std::string profileFile_;
  std::unique_ptr<platform::QtProfileStore> profile_;
  platform::PortPaths storedPaths_;  // as read from the profile
  platform::PortPaths runPaths_;     // at start, with the command line's and the demo's
  platform::PortPaths portPaths_;    // in use
  std::unique_ptr<DemoMeters> demo_;
  RecordingWriter recorder_;
  Playback playback_;
  AppContext context_;
  std::unique_ptr<Dialogs> dialogs_;
  QtLanguageDialog plainLanguage_;
  FrameDetectUi detectUi_;
  std::unique_ptr<Detector> detector_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<SignalPipe> signals_;
  QTimer endTimer_;
  bool endRequested_ = false;
  bool inExec_ = false;
  int exitCode_ = 0;
};

}  // namespace vq
