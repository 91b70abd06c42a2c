#include "shell/qt/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <cstdio>
#include <cstdlib>

#include "core/Playback.h"
#include "core/RecordingCommands.h"
#include "core/RecordingWriter.h"
#include "displays/WindowId.h"
#include "platform/qt/QtTranslations.h"
#include "shell/CommandIds.h"
#include "shell/MenuTable.h"
#include "shell/ScpiProfile.h"
#include "shell/StatusTexts.h"
#include "shell/qt/BigTextPane.h"
#include "shell/qt/CursorPanel.h"
#include "shell/qt/OrbanelView.h"
#include "shell/qt/StationListDialog.h"
#include "shell/qt/StatisticsPanel.h"
#include "shell/qt/ToolBarIcons.h"
#include "shell/qt/WindowBoxFit.h"

namespace vq {

namespace {

constexpr int kCommandProperty = 0;  // QAction::data() holds the command id
constexpr int kIdleUpdateMs = 200;   // the tool bar's enabling follows the state at this pace
// A window manager tells the decoration a few milliseconds after the show; one that has not
// by then never will.
constexpr int kSettleMs = 1000;

// A status pane that takes its share of the bar by its initial width.
class StatusPane : public QLabel {
 public:
  StatusPane(int width, QWidget* parent) : QLabel(parent), width_(width) {
    setTextFormat(Qt::PlainText);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  QSize sizeHint() const override { return {width_, QLabel::sizeHint().height()}; }
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 private:
  int width_;
};

// The width a pane needs to show its line whole.
int paneWidthFor(const QLabel& label, const QString& line) {
  return label.fontMetrics().horizontalAdvance(line) + 2 * label.frameWidth() + 2 * label.margin() +
         label.fontMetrics().averageCharWidth();
}

// A tool bar button's tip: its command's menu text without the mnemonic and the shortcut.
QString toolTipOf(Language language, int id) {
  const std::string_view item = menuText(language, id);
  QString text = QString::fromUtf8(item.data(), qsizetype(item.size()));
  if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0) text.truncate(tab);
  QString tip;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;  // "&&" stands for "&"
    tip += text[i];
  }
  return tip;
}

// Calls back once the layout has followed a resize of the watched widget.
class AfterResize : public QObject {
 public:
  AfterResize(QWidget* watched, std::function<void()> then)
      : QObject(watched), then_(std::move(then)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) QTimer::singleShot(0, this, then_);
    return false;
  }

 private:
  std::function<void()> then_;
};

int frameCommandOf(const QAction* action) {
  bool ok = false;
  const int id = action->data().toInt(&ok);
  return ok ? id : kCommandProperty;
}

const platform::FileDialogRequest kRecordingFile{true, "CMM", "*.CMM"};
const platform::FileDialogRequest kPlaybackFile{false, "CMM", "*.CMM"};

}  // namespace

CMainFrame::CMainFrame(FrameParts parts)
    : parts_(std::move(parts)),
      app_(parts_.app),
      session_(
          {.tables = app_.tables,
           .catalogue = app_.catalogue,
           .events = app_.events,
           .clock = app_.clock,
           .ui = app_.ui,
           .pollTimer = parts_.pollTimer,
           .openPort = parts_.openPort,
           .dialogs = parts_.dialogs,
           .graphDialogs = parts_.dialogs,
           .updateRateMs = app_.settings.updateRateMs,
           .recorder = &app_.recorder,
           .state = &app_.state,
           .timeAxis = &app_.timeAxis,
           .graphicsScreen = &app_.graphicsScreen,
           .detection = parts_.detection,
           .portPaths = &app_.portPaths,
           .chartHeld = &app_.chartHeld,
           .playbackActive = [this] { return app_.playback.active(); },
           .endPlayback = endPlaybackFunction(),
           .xyDisplayOpen = [this] { return parts_.dialogs.displayWindowOpen(DisplayWindow::XY); },
           .releaseSenders = [this] { parts_.queue.shutdown(); },
           .executor = &parts_.queue}) {
  menuLanguage_ = app_.settings.currentLanguage;
}

CMainFrame::~CMainFrame() {
  // A frame whose creation failed saves no settings; its threads end with the session.
  if (created_) endChartView();
  if (app_.playback.active()) app_.playback.endPlayback(false);
  // The panel hears the session, which goes before the frame's children do.
  delete statistics_;
  statistics_ = nullptr;
  // The cursor panel listens to the chart, which goes before the frame's later children do.
  delete cursors_;
  cursors_ = nullptr;
  parts_.queue.unregisterWindow(WindowId::MainFrame);
  parts_.qtUi.setStatusPanes(nullptr);
}

std::function<void()> CMainFrame::endPlaybackFunction() {
  return [this] {
    if (app_.playback.active()) app_.playback.endPlayback(true);
  };
}

bool CMainFrame::create() {
  createClient();
  if (!bigTextPane_) return false;
  createStatusBar();
  createToolBar();
  setMenuLanguage(app_.settings.currentLanguage);
  createShortcuts();
  // From here on the workers' messages reach the frame.
  parts_.queue.registerWindow(WindowId::MainFrame, this);
  parts_.qtUi.setDialogParent(this);
  idleUpdate_.setInterval(kIdleUpdateMs);
  connect(&idleUpdate_, &QTimer::timeout, this, [this] { updateToolBar(); });
  idleUpdate_.start();
  created_ = true;
  return true;
}

void CMainFrame::createClient() {
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setChildrenCollapsible(false);
  chartView_ = new COrbanelView({app_, parts_.dialogs, parts_.queue, parts_.languageDialog,
                                 [this](Language language) { setMenuLanguage(language); },
                                 [this](int id) { executeCommand(id); }},
                                splitter_);
  // The chart view ignores its size changes while the frame lays out its panes.
  chartView_->setCreating(true);
  bigTextPane_ = parts_.makeBigTextPane ? parts_.makeBigTextPane(splitter_)
                                        : new BigTextPane(app_, parts_.queue, splitter_);
  if (!bigTextPane_) return;
  splitter_->addWidget(chartView_);
  splitter_->addWidget(bigTextPane_);
  // A wider frame widens the chart, the pane with the time axis; the big-text pane keeps its
  // width.
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  setCentralWidget(splitter_);
  // The chart view keeps chartPaneWidth to its width at every size change, also while the
  // frame settles: the start width is the stored one.
  startChartWidth_ = app_.settings.chartPaneWidth;
  applyPlacement();
  applyStartPaneWidths(app_.settings.mainFrameRect.width);
  chartView_->setFocus();
  chartView_->setCreating(false);
  session_.startThreads();
  mqtt_ = std::make_unique<MqttPublishing>(app_, session_, this, parts_.mqttPasswordFile);
  statistics_ = new StatisticsPanel(
      app_, session_,
      [this] {
        const ChartView& chart = chartView_->chart().view();
        return std::pair{chart.firstIndex(), chart.nextIndex()};
      },
      [this] {
        const ChartView& chart = chartView_->chart().view();
        return cursorSpan(app_.tables.ring, chart.cursors());
      },
      this);
  addDockWidget(Qt::RightDockWidgetArea, statistics_);
  statistics_->hide();
  cursors_ = new CursorPanel(app_, chartView_->chart(), this);
  addDockWidget(Qt::RightDockWidgetArea, cursors_);
  cursors_->hide();
}

void CMainFrame::applyStartPaneWidths(int panes) {
  const int chart = startChartWidth_;
  splitter_->setSizes({chart, std::max(panes, chart + 1) - chart});
}

void CMainFrame::applyPlacement() {
  normalPlacement_ = framePlacementAtCreation(app_.settings.framePlacement, parts_.metrics);
  // The window stays at mainFrameRect, its outer rectangle; the placement above is what it
  // returns to from a maximised or minimised state it was started in. Once the decoration is
  // known the client has given way, and the chart pane has its stored width again.
  const WindowBox& box = app_.settings.mainFrameRect;
  boxFit_ = new WindowBoxFit(*this, box, availableAreaFor(box), [this] {
    panesSettled_ = false;
    QTimer::singleShot(0, this, [this] { panesSettled_ = true; });
  });
  splitter_->installEventFilter(this);
  // Closed maximised: shown maximised again, the box being where it returns to.
  if (app_.settings.mainFrameMaximised) setWindowState(windowState() | Qt::WindowMaximized);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // Until the frame has settled at its box, every size the splitter is given keeps the chart
  // pane at its start width; afterwards the chart takes what the frame gains or loses.
  if (watched == splitter_ && event->type() == QEvent::Resize && !panesSettled_) {
    const int width = static_cast<QResizeEvent*>(event)->size().width();
    applyStartPaneWidths(width - splitter_->handleWidth());
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Without a window manager's decoration the box needs no fitting: the frame has settled once
  // the layout of its first show has run.
  if (!settleTimerStarted_) {
    settleTimerStarted_ = true;
    QTimer::singleShot(kSettleMs, this, [this] { panesSettled_ = true; });
  }
}

void CMainFrame::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  noteDecoration();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  noteDecoration();
}

void CMainFrame::noteDecoration() {
  if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
  const QRect outer = frameGeometry(), inner = geometry();
  normalMargins_ = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                            outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void CMainFrame::createStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(true);
  const auto texts = initialStatusTexts(app_.catalogue, app_.settings.updateRateMs);
  for (int pane = 0; pane < kStatusPaneCount; ++pane) {
    panes_[pane] = new StatusPane(kStatusPaneWidths[pane], bar);
    bar->addWidget(panes_[pane], kStatusPaneWidths[pane]);
  }
  // Menu prompts and idle messages never replace the panes: only setStatusText writes them.
  connect(bar, &QStatusBar::messageChanged, bar, [bar](const QString& message) {
    if (!message.isEmpty()) bar->clearMessage();
  });
  messageStretch_ = kStatusPaneWidths[0];
  new AfterResize(bar, [this] { fitMessagePane(); });
  parts_.qtUi.setStatusPanes(this);
  for (int pane = 0; pane < kStatusPaneCount; ++pane) app_.ui.setStatusText(pane, texts[pane]);
}

void CMainFrame::fitMessagePane() {
  // Pane 0 takes from the others what its message needs, where they can spare it; its minimum
  // stays 0, so a long message never makes the frame wider.
  QLabel* message = panes_[0];
  if (message == nullptr || !message->isVisible()) return;
  int space = 0;
  std::array<int, kStatusPaneCount> least{};
  for (int pane = 0; pane < kStatusPaneCount; ++pane) {
    space += panes_[pane]->width();
    least[pane] = std::max(panes_[pane]->sizeHint().width(), panes_[pane]->minimumWidth());
  }
  const int stretch = messagePaneStretch(space, paneWidthFor(*message, message->text()), least);
  if (stretch == messageStretch_) return;
  messageStretch_ = stretch;
  QStatusBar* bar = statusBar();
  bar->removeWidget(message);
  bar->insertWidget(0, message, stretch);
  message->show();
}

void CMainFrame::createToolBar() {
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName(QStringLiteral("toolBar128"));
  toolBar_->setIconSize(QSize(kToolBarIconWidth, kToolBarIconHeight));
  toolBar_->setMovable(true);
  toolBar_->setFloatable(true);
  toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
  toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const int id : toolBarButtons()) {
    if (id == 0) {
      toolBar_->addSeparator();
      continue;
    }
    // No text beside the icon; the tip (set with the menus' language) names the command.
    QAction* action = toolBar_->addAction(QIcon(toolBarIcon(id)), QString());
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { executeCommand(id); });
    toolBarActions_[id] = action;
  }
  addToolBar(Qt::TopToolBarArea, toolBar_);
  updateToolBar();
}

void CMainFrame::createShortcuts() {
  for (const AcceleratorEntry& entry : accelerators()) {
    auto* shortcut = new QShortcut(
        QKeySequence(QString::fromLatin1(entry.key.data(), qsizetype(entry.key.size()))), this);
    shortcut->setContext(Qt::WindowShortcut);
    const int id = entry.id;
    connect(shortcut, &QShortcut::activated, this, [this, id] { executeCommand(id); });
  }
}

void CMainFrame::setMenuLanguage(Language language) {
  menuLanguage_ = language;
  platform::useQtTranslations(language);
  auto* bar = new QMenuBar(this);
  bar->setObjectName(QStringLiteral("menu%1").arg(menuResource(language)));
  for (const MenuBarPopup& popup : vq::menuBar(language)) {
    QMenu* menu =
        bar->addMenu(QString::fromUtf8(popup.title.data(), qsizetype(popup.title.size())));
    for (const MenuBarItem& item : popup.items) {
      if (item.id == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* action =
          menu->addAction(QString::fromUtf8(item.text.data(), qsizetype(item.text.size())));
      action->setData(item.id);
      action->setCheckable(commandCanBeChecked(item.id));
      const int id = item.id;
      // Queued: the menu closes first, as a command handler's dialogs expect.
      connect(
          action, &QAction::triggered, this, [this, id] { executeCommand(id); },
          Qt::QueuedConnection);
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { updateMenu(menu); });
    updateMenu(menu);
  }
  setMenuBar(bar);  // deletes the previous bar
  if (statistics_ != nullptr) statistics_->setLanguage(language);
  if (cursors_ != nullptr) cursors_->setLanguage(language);
  for (const auto& [id, action] : toolBarActions_) action->setToolTip(toolTipOf(language, id));
}

std::string CMainFrame::settingsCaFile(const mqtt::MqttUrl& url) const {
  return url.tls && mqtt_ ? mqtt_->settings().caFile : std::string();
}

bool CMainFrame::startWatching(const WatchTarget& target, const std::string& password,
                               const std::string& caFile, std::string& error) {
  auto watch = std::make_unique<StationWatch>(
      app_, target, password, caFile,
      [this](const std::string& line) { showStatusText(0, QString::fromUtf8(line.c_str())); });
  for (int p = 0; p < kPortCount; ++p) {
    ownSetUp_.meters[p] = app_.tables.ports[p].meterType;
    ownSetUp_.counts[p] = app_.tables.ports[p].countRange;
  }
  ownSetUp_.graphs = app_.tables.graphs;
  if (!watch->start(error)) return false;
  watch_ = std::move(watch);
  setWindowTitle(QStringLiteral("Velquor - ") + QString::fromStdString(target.station));
  updateToolBar();
  return true;
}

void CMainFrame::chooseStation() {
  const char* password = std::getenv("VELQUOR_MQTT_PASSWORD");
  const std::string broker = mqtt_ ? mqtt_->settings().broker : std::string();
  const std::string prefix = mqtt_ ? mqtt_->settings().prefix : std::string();
  const std::string caFile = mqtt_ ? mqtt_->settings().caFile : std::string();
  StationListDialog dialog(broker.empty() ? std::string() : broker + "/" + prefix,
                           password != nullptr ? password : "", caFile,
                           app_.settings.currentLanguage, this);
  if (dialog.exec() != QDialog::Accepted) return;
  std::string error;
  const std::optional<WatchTarget> target = parseWatchUrl(dialog.chosenUrl(), error);
  if (!target || !startWatching(*target, password != nullptr ? password : "",
                                settingsCaFile(target->url), error))
    showStatusText(0, QString::fromStdString("MQTT: " + error));
}

CommandState CMainFrame::commandState() const {
  CommandState s;
  s.recording = app_.recorder.isRecording();
  s.playbackActive = app_.playback.active();
  s.measurementRunning = app_.state.measurementRunning.load();
  s.detectionRunning = app_.state.detectionRunning.load();
  s.watching = watch_ != nullptr;
  s.updateRateMs = app_.settings.updateRateMs;
  s.statisticsShown = statistics_ != nullptr && statistics_->isVisible();
  s.cursorsShown = cursors_ != nullptr && cursors_->isVisible();
  for (int w = 0; w < static_cast<int>(DisplayWindow::Count); ++w) {
    s.windowOpen[w] = parts_.dialogs.displayWindowOpen(static_cast<DisplayWindow>(w));
  }
  return s;
}

void CMainFrame::updateMenu(QMenu* menu) const {
  const CommandState state = commandState();
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    const CommandUi ui = commandUi(frameCommandOf(action), state);
    action->setEnabled(ui.enabled);
    action->setChecked(ui.checked);
  }
}

void CMainFrame::updateToolBar() {
  const CommandState state = commandState();
  for (auto& [id, action] : toolBarActions_) action->setEnabled(commandUi(id, state).enabled);
}

QAction* CMainFrame::toolBarAction(int id) const {
  const auto it = toolBarActions_.find(id);
  return it == toolBarActions_.end() ? nullptr : it->second;
}

void CMainFrame::executeCommand(int id) {
  if (chartViewEnded_ || !commandUiOf(id).enabled) return;
  if (COrbanelView::handles(id)) {
    chartView_->onCommand(id);
    updateToolBar();
    return;
  }
  if (const int32_t period = ratePeriodOf(id)) {
    session_.rateCommand(period);
    updateToolBar();
    return;
  }
  if (const std::optional<DisplayWindow> window = displayWindowOfCommand(id)) {
    parts_.dialogs.openDisplayWindow(*window);
    updateToolBar();
    return;
  }
  switch (id) {
    case cmd::SaveOnFile:
      onSaveOnFile();
      break;
    case cmd::Close:
      closeRecording(app_.recorder, app_.ui, app_.catalogue);
      break;
    case cmd::ReadStart:
      onReadStart();
      break;
    case cmd::ReadStopDe:
    case cmd::ReadStopEn:
      app_.playback.readStop();
      break;
    case cmd::PrinterSetup:
      parts_.dialogs.printerSetup();
      break;
    case cmd::Exit:
      close();
      break;
    case cmd::Start:
      startMeasurement();
      break;
    case cmd::Stop:
      session_.stop();
      if (mqtt_) mqtt_->measurementStopped();
      break;
    case cmd::Mqtt:
      if (mqtt_) mqtt_->configure();
      break;
    case cmd::Statistics:
      statistics_->setVisible(!statistics_->isVisible());
      if (statistics_->isVisible()) statistics_->refresh();
      break;
    case cmd::Cursors:
      cursors_->setVisible(!cursors_->isVisible());
      break;
    case cmd::WatchStation:
      chooseStation();
      break;
    case cmd::ClearDisplay:
    case cmd::Restart:
      session_.restart();
      break;
    case cmd::StartGdm705:
      session_.startGraphics();
      break;
    case cmd::HelpTopics:
      parts_.dialogs.helpTopics();
      break;
    case cmd::Help:
    case cmd::ContextHelp:  // no widget has a What's-This text: the manual's section instead
      parts_.dialogs.contextHelp();
      break;
    case cmd::NextPane:
      moveFocusToPane(1);
      break;
    case cmd::PrevPane:
      moveFocusToPane(-1);
      break;
    default:
      break;  // the standard file and editing keys: no window handles them
  }
  updateToolBar();
}

void CMainFrame::onSaveOnFile() {
  const std::optional<std::string> path = app_.ui.fileDialog(kRecordingFile);
  // The dialog has asked before an existing file is replaced.
  if (path) saveOnFile(app_.recorder, app_.ui, *path, platform::CreateMode::Replace);
}

void CMainFrame::openRecording(const std::string& path) {
  if (chartViewEnded_ || !commandUiOf(cmd::ReadStart).enabled) return;
  app_.playback.readStart(path);
  updateToolBar();
}

void CMainFrame::onReadStart() { app_.playback.readStart(app_.ui.fileDialog(kPlaybackFile)); }

void CMainFrame::moveFocusToPane(int step) {
  QWidget* panes[] = {chartView_, bigTextPane_};
  const int current = bigTextPane_ && bigTextPane_->hasFocus() ? 1 : 0;
  panes[(current + step + 2) % 2]->setFocus(Qt::ShortcutFocusReason);
}

intptr_t CMainFrame::handleMessage(const platform::Message& message) {
  namespace msg = platform::msg;
  if (std::holds_alternative<msg::Start>(message) ||
      std::holds_alternative<msg::StartGdm705>(message)) {
    if (!chartViewEnded_) {
      if (std::holds_alternative<msg::Start>(message)) {
        startMeasurement();
      } else {
        session_.startGraphics();
      }
    }
    updateToolBar();
    return 1;
  }
  if (std::holds_alternative<msg::Playback>(message)) {
    app_.playback.loadScreen();
  }
  return 0;
}

void CMainFrame::showStatusText(int pane, const QString& text) {
  if (pane < 0 || pane >= kStatusPaneCount || !panes_[pane]) return;
  // The date comes with every sample and an "Invalid Value" with every cycle: only a change is
  // laid out and painted again.
  if (text == paneTexts_[pane] && panes_[pane]->text() == QString(text).replace('\n', ' ')) return;
  paneTexts_[pane] = text;
  // A pane is one line; a message's line breaks are shown as blanks.
  QString line = text;
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  QLabel* label = panes_[pane];
  label->setText(line);
  // A long message or file path may be cut by the pane's share of the bar: its tip shows it
  // whole, with its line breaks.
  label->setToolTip(text);
  // The rate and the date are short and must stay whole however narrow the frame is; the width
  // only grows, so the changing digits of the date do not shift the panes at every sample.
  if (pane == 1 || pane == 3) {
    const int needed = paneWidthFor(*label, line);
    if (needed > label->minimumWidth()) label->setMinimumWidth(needed);
  }
  if (pane == 0) fitMessagePane();
  label->repaint();
}

QString CMainFrame::statusPaneText(int pane) const {
  return pane >= 0 && pane < kStatusPaneCount ? paneTexts_[pane] : QString();
}

FramePlacement CMainFrame::currentPlacement() const {
  const bool normal =
      !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  if (!normal && normalGeometry().isValid()) {
    // Qt keeps the normal client rectangle; the placement is the outer one, with the decoration
    // the window had while it was normal.
    const QRect r = normalGeometry().marginsAdded(normalMargins_);
    return {r.left(), r.left() + r.width(), r.top(), r.top() + r.height()};
  }
  const WindowBox b = currentWindowBox();
  return {b.x, b.x + b.width, b.y, b.y + b.height};
}

WindowBox CMainFrame::currentWindowBox() const {
  const QRect r = frameGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  endChartView();
  event->accept();
  if (parts_.afterClose) parts_.afterClose();
}

void CMainFrame::endChartView() {
  if (chartViewEnded_ || !created_) return;
  chartViewEnded_ = true;
  idleUpdate_.stop();
  // The settings keep the live set-up, not a played-back file's nor a watched station's.
  if (app_.playback.active()) app_.playback.endPlayback(false);
  if (watch_) {
    watch_.reset();
    for (int p = 0; p < kPortCount; ++p) {
      app_.tables.ports[p].meterType = ownSetUp_.meters[p];
      app_.tables.ports[p].countRange = ownSetUp_.counts[p];
    }
    app_.tables.graphs = ownSetUp_.graphs;
  }
  saveSettings();
  shutdownThreads();
}

void CMainFrame::saveSettings() {
  LiveWindows live;
  live.framePlacement = currentPlacement();
  live.mainFrameMaximised = (windowState() & Qt::WindowMaximized) != 0;
  live.mainFrame = currentWindowBox();
  if (live.mainFrameMaximised) {
    // The maximised box is the screen's; the one to return to is the normal placement.
    const FramePlacement& p = live.framePlacement;
    live.mainFrame = {p.left, p.top, p.right - p.left, p.bottom - p.top};
  }
  live.bigText = parts_.dialogs.displayWindowBox(DisplayWindow::BigText);
  live.barGraph = parts_.dialogs.displayWindowBox(DisplayWindow::BarGraph);
  live.pointerMeter = parts_.dialogs.displayWindowBox(DisplayWindow::PointerMeter);
  live.xy = parts_.dialogs.displayWindowBox(DisplayWindow::XY);
  // The chart keeps its plot width in chartPaneWidth, which leaves out a shown vertical scroll
  // bar; the splitter is restored from the stored value, so the pane's own width is stored.
  AppSettings stored = app_.settings;
  if (splitter_ && !splitter_->sizes().isEmpty())
    stored.chartPaneWidth = splitter_->sizes().front();
  vq::saveSettings(app_.profile, app_.tables, stored, live);
  if (parts_.afterSaveSettings) parts_.afterSaveSettings();
}

void CMainFrame::startMeasurement() {
  // Before the session checks the graphs against the meters: those of the live set-up.
  app_.playback.makeWayForMeasurement();
  std::string scpiError;
  session_.acquisition().setScpiSettings(loadScpiSettings(app_.profile, scpiError));
  if (!scpiError.empty()) std::fprintf(stderr, "velquor: %s\n", scpiError.c_str());
  if (session_.start() == StartResult::Running && mqtt_) mqtt_->measurementStarted();
}

void CMainFrame::shutdownThreads() {
  parts_.pollTimer.stop();
  // The broker hears "offline" before the readers end.
  mqtt_.reset();
  if (parts_.beforeThreadShutdown) parts_.beforeThreadShutdown();
  session_.shutdown();
  if (parts_.afterThreadShutdown) parts_.afterThreadShutdown();
  // Evaluations that were still queued are not run any more.
  parts_.queue.unregisterWindow(WindowId::MainFrame);
}

}  // namespace vq
