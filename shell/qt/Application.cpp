#include "shell/qt/Application.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "acquisition/DevicePortOpener.h"
#include "acquisition/MeterAssignment.h"
#include "core/RecordingCommands.h"
#include "platform/FileSystem.h"
#include "shell/FirstStart.h"
#include "shell/ProfileNotice.h"
#include "shell/qt/DialogHost.h"
#include "shell/qt/DisplayWindowsContent.h"
#include "shell/qt/MainFrame.h"
#include "shell/qt/OrbanelView.h"

namespace vq {

namespace {

constexpr int kEndRetryMs = 50;

}  // namespace

Application::Application(CommandLine line, Options options)
    : line_(std::move(line)),
      options_(std::move(options)),
      ui_(options_.makeUi ? options_.makeUi(uiThread_)
                          : std::make_unique<platform::QtUi>(uiThread_)),
      profile_(openProfile()),
      recorder_(tables_, catalogue_, platform::systemClock(), platform::posixFileSystem(),
                settings_.updateRateMs),
      playback_(tables_, catalogue_, *ui_, views_, platform::systemClock(),
                platform::posixFileSystem(),
                PlaybackLinks{state_.graphicsMode, graphicsScreen_, chartHeld_, timeAxis_}),
      context_{tables_,   settings_,  catalogue_,     state_,
               queue_,    views_,     *ui_,           platform::systemClock(),
               *profile_, portPaths_, recorder_,      playback_,
               timeAxis_, chartHeld_, graphicsScreen_},
      detectUi_(uiThread_) {
  endTimer_.setInterval(kEndRetryMs);
  QObject::connect(&endTimer_, &QTimer::timeout, [this] { endPendingDialogs(); });
}

Application::~Application() {
  endTimer_.stop();
  signals_.reset();
  // The frame's end saves the settings and shuts the threads down (when it has not run at the
  // close), then ends a playback.
  frame_.reset();
  detector_.reset();
  endRecording(recorder_, nullptr, catalogue_);
  if (dialogs_) dialogs_->closeDisplayWindows();
  uiThread_.shutdown();
  queue_.shutdown();
  if (demo_) demo_->stop();
}

FrameMetrics Application::screenMetrics() {
  FrameMetrics m;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    const QStyle* style = QApplication::style();
    const int caption = style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    m.fullScreenWidth = area.width();
    m.fullScreenHeight = area.height() - caption;
  }
  return m;
}

std::unique_ptr<platform::QtProfileStore> Application::openProfile() {
  if (line_.profile)
    profileFile_ = *line_.profile;
  else if (line_.demo)
    profileFile_ = DemoMeters::profilePath();
  if (profileFile_.empty()) {
    auto store = std::make_unique<platform::QtProfileStore>();
    profileFile_ = store->fileName();
    return store;
  }
  QDir().mkpath(QFileInfo(QString::fromLocal8Bit(profileFile_.c_str())).absolutePath());
  return std::make_unique<platform::QtProfileStore>(profileFile_);
}

bool Application::initInstance() {
  if (options_.handleSignals) {
    signals_ = std::make_unique<SignalPipe>([this](int) { requestEnd(); });
  }
  if (line_.demo) {
    demo_ = std::make_unique<DemoMeters>();
    std::string error;
    if (!demo_->start(error)) {
      std::fprintf(stderr, "velquor: the demo meters could not be started: %s\n", error.c_str());
      exitCode_ = 1;
      return false;
    }
  }

  // The screen that stored window boxes are fitted to, and the dialogs that a first start needs
  // (the profile was opened with the application).
  const FrameMetrics metrics = options_.metrics ? *options_.metrics : screenMetrics();
  const ScreenSize screen{metrics.fullScreenWidth, metrics.fullScreenHeight};
  dialogs_ = options_.makeDialogs ? options_.makeDialogs(context_)
                                  : std::make_unique<DialogHost>(context_, queue_);
  detectUi_.setDialogs(dialogs_.get());

  // The stored settings, or the first start's; the ring.
  const LoadResult loaded = loadSettings(*profile_, screen, tables_, settings_, catalogue_);
  if (loaded == LoadResult::RingFailed) {
    std::fprintf(stderr, "velquor: no memory for the sample ring\n");
    exitCode_ = 1;
    return false;
  }
  if (loaded == LoadResult::FirstStart && !firstStart()) return false;
  const platform::ProfileFileStatus profileStatus = profile_->fileStatus();
  const bool wasFirstStart = loaded == LoadResult::FirstStart;
  if (profileIsGarbled(profileStatus, wasFirstStart)) {
    profile_->keepCopyBeforeWriting(profileFile_ + kGarbledCopySuffix);
  }
  state_.updateRateMs = settings_.updateRateMs;
  loadPorts();

  detector_ = std::make_unique<Detector>(DetectContext{
      tables_, state_, catalogue_, *ui_, views_, detectUi_,
      // The detection runs only while the port paths cannot change (Com - Meter is disabled).
      devicePortOpener(portPaths_, catalogue_)});

  // The main frame.
  LanguageDialog* language = languageDialog();
  FrameParts parts{context_,
                   *dialogs_,
                   *language,
                   queue_,
                   *ui_,
                   pollTimer_,
                   detector_.get(),
                   devicePortOpener(portPaths_, catalogue_),
                   metrics,
                   {},
                   [this] {
                     uiThread_.shutdown();
                     detector_->cancel();
                   },
                   [this] { detector_->join(); },
                   [this] { savePorts(); },
                   [this] {
                     if (inExec_) QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
                   },
                   profileFile_.empty() ? std::string() : profileFile_ + ".mqtt-password"};
  if (options_.makeBigTextPane) {
    parts.makeBigTextPane = [this](QWidget* parent) {
      return options_.makeBigTextPane(parent, context_);
    };
  }
  frame_ = std::make_unique<CMainFrame>(std::move(parts));
  if (!frame_->create()) {
    frame_.reset();
    exitCode_ = 1;
    return false;
  }
  frame_->setWindowTitle(QStringLiteral("Velquor"));
  if (auto* host = dynamic_cast<DialogHost*>(dialogs_.get())) {
    COrbanelView* chart = frame_->chartView();
    host->setChartView({chart, [chart] { chart->scrollToTop(); }, [chart] { chart->redraw(); },
                        chart->chart().pagePainter()});
    installDisplayContents(host->displayWindows(), host->printing());
  }

  // Shown as the program was started (Qt's -geometry and the like apply to it).
  frame_->show();
  // Said once: why this was a first start, or where its settings will be kept.
  const std::string notice =
      profileNotice(profileFile_, profileStatus, wasFirstStart, catalogue_.language());
  if (!notice.empty()) ui_->setStatusText(0, notice);
  if (line_.watch && !startWatch(*line_.watch)) {
    exitCode_ = 1;
    return false;
  }
  if (endRequested_) requestEnd();
  // A file given on the command line (the file manager's "open with") is played back once the
  // window is up, as Read Start would.
  if (line_.recording && !endRequested_)
    QTimer::singleShot(0, frame_.get(),
                       [this, path = *line_.recording] { frame_->openRecording(path); });
  return true;
}

bool Application::startWatch(const std::string& url) {
  std::string error;
  const std::optional<WatchTarget> target = parseWatchUrl(url, error);
  const char* password = std::getenv("VELQUOR_MQTT_PASSWORD");
  if (target && !target->url.user.empty() && password == nullptr)
    error = "the user " + target->url.user + " needs VELQUOR_MQTT_PASSWORD";
  if (target && error.empty() &&
      frame_->startWatching(*target, password != nullptr ? password : "",
                            line_.caFile ? *line_.caFile : frame_->settingsCaFile(target->url),
                            error))
    return true;
  std::fprintf(stderr, "velquor: --watch: %s\n", error.c_str());
  return false;
}

bool Application::firstStart() {
  const std::optional<Language> chosen =
      chooseFirstLanguage(*languageDialog(), catalogue_, [this] { return endRequested_; });
  if (!chosen) return false;  // asked to end before a language was chosen: nothing is saved
  applyChosenLanguage(*chosen, settings_, catalogue_);
  if (line_.demo) {
    // The demo's first start: every meter assigned, each with its own graph.
    applyMeterTypes(tables_, views_, DemoMeters::meterTypes());
  }
  return true;
}

LanguageDialog* Application::languageDialog() {
  if (LanguageDialog* dialog = dialogs_->languageDialog()) return dialog;
  if (options_.languageDialog) return options_.languageDialog;
  return &plainLanguage_;
}

void Application::loadPorts() {
  std::string error;
  storedPaths_ = platform::loadPortPaths(*profile_, settings_.currentLanguage, error);
  if (!error.empty()) std::fprintf(stderr, "velquor: %s\n", error.c_str());
  portPaths_ = storedPaths_;
  if (demo_) demo_->applyPaths(portPaths_);
  // A port given on the command line is that device, also in the demo.
  applyGivenPorts(line_, portPaths_);
  runPaths_ = portPaths_;
}

void Application::savePorts() {
  // Paths given for this run (command line, demo) are not kept unless the user changed them.
  platform::PortPaths keep = portPaths_;
  for (int p = 0; p < platform::kSerialPortCount; ++p) {
    if (portPaths_.path(p) == runPaths_.path(p)) keep.setPath(p, storedPaths_.path(p));
  }
  const std::string stored = profile_->read(platform::kProfileSection, platform::kPortPathsValue);
  if (stored.empty() && keep == platform::PortPaths()) return;
  if (platform::encodePortPaths(keep) == stored) return;
  platform::savePortPaths(*profile_, keep);
}

int Application::exec() {
  inExec_ = true;
  const int code = QApplication::exec();
  inExec_ = false;
  return code;
}

void Application::requestEnd() {
  endRequested_ = true;
  endPendingDialogs();
  if (!endTimer_.isActive()) endTimer_.start();
}

void Application::endPendingDialogs() {
  // Modal dialogs first (each left as with Cancel); the frame closes once none is left, so that
  // the code that opened them has returned.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    return;
  }
  if (frame_ && frame_->isVisible() && !frame_->chartViewEnded()) {
    frame_->close();
  }
  if (!frame_ || frame_->chartViewEnded()) endTimer_.stop();
}

}  // namespace vq
