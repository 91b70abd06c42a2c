#pragma once
// CMainFrame, the program's main window: a splitter with the chart view COrbanelView (left, at
// `chartPaneWidth`) and the big-text pane (right), the four status panes, the tool bar, the menu
// bar of the current language, the accelerators, the commands the frame handles and the
// notification messages it receives (msg::Start, msg::StartGdm705, msg::Playback); its session
// evaluates its cycles itself, on the message queue as its executor.
//
// Every command — menu item, tool bar button or shortcut — goes through executeCommand(), which
// asks the command's enabling rule first, so a button and its menu item are enabled alike and a
// disabled command never runs.
//
// The worker threads (four readers, the monitor) start with create() and end with the chart
// view's end (endChartView(): the settings are saved first, then the threads are shut down),
// which the frame runs when it is closed, and at the latest in its destructor. The destructor
// also ends an active playback.
//
// Ownership and lifetime: the application owns the frame (and everything in FrameParts) from
// initInstance to the end of the message loop; the frame owns the splitter's panes and the
// measurement session (threads, connections, evaluation, the measurement commands).
// Threads: user-interface thread only.

#include <QLabel>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "acquisition/MeasurementSession.h"
#include "platform/MessageQueue.h"
#include "platform/UiTimer.h"
#include "platform/qt/QtUi.h"
#include "shell/AppContext.h"
#include "shell/CommandState.h"
#include "shell/Dialogs.h"
#include "shell/FrameGeometry.h"
#include "shell/LanguageDialog.h"
#include "shell/Settings.h"
#include "shell/qt/MqttPublishing.h"
#include "shell/qt/StationWatch.h"

class QSplitter;
class QMoveEvent;
class QResizeEvent;
class QMenu;
class QAction;

namespace vq {

class COrbanelView;
class StatisticsPanel;
class CursorPanel;
class WindowBoxFit;

struct FrameParts {
  AppContext& app;
  Dialogs& dialogs;
  LanguageDialog& languageDialog;
  platform::MessageQueue& queue;
  platform::QtUi& qtUi;
  platform::UiTimer& pollTimer;
  DetectionLauncher* detection = nullptr;
  PortOpener openPort;
  FrameMetrics metrics;
  // The big-text pane; empty: BIGTEXTView (BigTextPane). Returns null when the pane cannot be
  // made.
  std::function<QWidget*(QWidget* parent)> makeBigTextPane;
  // Run by the thread shutdown before the acquisition's threads are asked to end (the hand-over
  // to the user-interface thread is shut, a detection is cancelled) and after they have ended
  // (the detection is joined).
  std::function<void()> beforeThreadShutdown;
  std::function<void()> afterThreadShutdown;
  // Run after the settings were written (the port paths).
  std::function<void()> afterSaveSettings;
  // Run when the frame has been closed: the program ends with the main frame, also while
  // display windows are still open.
  std::function<void()> afterClose;
  // Where a kept broker password lives; empty: none can be kept.
  std::string mqttPasswordFile;
};

class CMainFrame : public QMainWindow,
                   public platform::MessageHandler,
                   public platform::StatusPanes {
 public:
  explicit CMainFrame(FrameParts parts);
  ~CMainFrame() override;

  // Builds the window: panes, placement, threads, status bar, tool bar, menu.
  // False when the big-text pane cannot be made.
  bool create();

  void executeCommand(int id);
  // Read Start of `path` without the file dialog (velquor FILE); nothing while Read Start is
  // disabled (a measurement runs).
  void openRecording(const std::string& path);
  CommandState commandState() const;
  CommandUi commandUiOf(int id) const { return commandUi(id, commandState()); }

  // The menu bar of a language (the Language command swaps it).
  void setMenuLanguage(Language language);
  Language menuLanguage() const { return menuLanguage_; }

  // Saves the settings and shuts the worker threads down; runs once.
  void endChartView();
  bool chartViewEnded() const { return chartViewEnded_; }

  COrbanelView* chartView() const { return chartView_; }
  QWidget* bigTextPane() const { return bigTextPane_; }
  QToolBar* toolBar() const { return toolBar_; }
  QString statusPaneText(int pane) const;
  // The tool bar button of a command (null for none).
  QAction* toolBarAction(int id) const;
  // The menus' enabling and check marks, as shown (ran when a menu is about to show).
  void updateMenu(QMenu* menu) const;
  void updateToolBar();

  // Shows the station read-only from now on (the title names it, status pane 0 says how its
  // broker does); false with `error` when the subscription cannot be set up. `caFile`: the
  // certificate authority of an mqtts:// broker (empty: the system's).
  bool startWatching(const WatchTarget& target, const std::string& password,
                     const std::string& caFile, std::string& error);
  // The CA file of the MQTT settings, for a broker reached by mqtts://.
  std::string settingsCaFile(const mqtt::MqttUrl& url) const;
  const StationWatch* watch() const { return watch_.get(); }

  MeasurementSession& session() { return session_; }
  MqttPublishing* mqtt() const { return mqtt_.get(); }
  StatisticsPanel* statisticsPanel() const { return statistics_; }
  CursorPanel* cursorPanel() const { return cursors_; }
  // The normal placement set at creation (left, right, top, bottom).
  FramePlacement normalPlacement() const { return normalPlacement_; }
  // The window as saveSettings takes it: normal placement and window rectangle.
  FramePlacement currentPlacement() const;
  WindowBox currentWindowBox() const;

  // platform::MessageHandler
  intptr_t handleMessage(const platform::Message& message) override;
  // platform::StatusPanes
  void showStatusText(int pane, const QString& text) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void createClient();
  void createStatusBar();
  void fitMessagePane();
  void createToolBar();
  void createShortcuts();
  void applyPlacement();
  // The splitter at the stored chart pane width, the big-text pane taking the rest of `panes`
  // (the splitter's width without its handle).
  void applyStartPaneWidths(int panes);
  void noteDecoration();
  void saveSettings();
  void shutdownThreads();
  void onSaveOnFile();
  void onReadStart();
  void moveFocusToPane(int step);
  // File -> Watch station: the station list, then the chosen station watched.
  void chooseStation();
  // Start, and the publishing of the run to the broker when it runs.
  void startMeasurement();
  std::function<void()> endPlaybackFunction();

  FrameParts parts_;
  AppContext& app_;

  MeasurementSession session_;
  std::unique_ptr<MqttPublishing> mqtt_;
  std::unique_ptr<StationWatch> watch_;
  // The meters and graphs of before the watch, which the settings keep.
  struct {
    std::array<int8_t, kPortCount> meters{};
    std::array<int32_t, kPortCount> counts{};
    std::array<GraphRecord, kGraphCount> graphs{};
  } ownSetUp_;

  QSplitter* splitter_ = nullptr;
  COrbanelView* chartView_ = nullptr;
  QWidget* bigTextPane_ = nullptr;
  std::array<QLabel*, 4> panes_{};
  std::array<QString, 4> paneTexts_;
  int messageStretch_ = 0;  // pane 0's stretch in the status bar
  QToolBar* toolBar_ = nullptr;
  StatisticsPanel* statistics_ = nullptr;  // a dock of the frame, hidden until asked for
  CursorPanel* cursors_ = nullptr;         // likewise
  std::map<int, QAction*> toolBarActions_;
  QTimer idleUpdate_;
  Language menuLanguage_ = Language::English;
  FramePlacement normalPlacement_;
  WindowBoxFit* boxFit_ = nullptr;  // a child of the frame
  QMargins normalMargins_;
  int startChartWidth_ = 0;
  bool panesSettled_ = false;        // the frame has its box: the chart pane follows its size
  bool settleTimerStarted_ = false;  // the decoration while the frame was last normal
  bool created_ = false;
  bool chartViewEnded_ = false;
};

}  // namespace vq
