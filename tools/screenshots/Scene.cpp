#include "Scene.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "acquisition/MeterAssignment.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"
#include "displays/qt/BarWidget.h"
#include "displays/qt/ChartWidget.h"
#include "displays/qt/PointerWidget.h"
#include "displays/qt/XYFrameWidget.h"
#include "platform/FileSystem.h"
#include "platform/ProfileStore.h"
#include "platform/Ui.h"
#include "platform/WindowlessUi.h"
#include "shell/qt/BigTextWindow.h"
#include "shell/qt/DemoMeters.h"
#include "sim/SimOptions.h"

namespace vq::screenshots {
namespace {

// 2026-03-02 09:58:00 UTC: the first clock label comes a few columns into the chart.
constexpr int32_t kStart = 1772445480;
constexpr int kFirstSeries = 560;  // cycles at one second
constexpr int kSecondSeries = 90;  // cycles at two seconds after the marker
constexpr int32_t kGdmFrameMs = 250;

constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;

// The frame as the port's reader stores it: a Metrix frame or VC 506 line as it came, the GDM 705's
// bytes between STX and ETX.
void storeFrame(int meterType, const std::string& bytes, Frame& frame) {
  frame.fill(0);
  std::string payload = bytes;
  if (const MeterRow* row = meterRow(meterType);
      row != nullptr && row->frameRule == FrameRule::StxEtx) {
    const auto stx = bytes.find(static_cast<char>(kStx));
    const auto etx = bytes.find(static_cast<char>(kEtx), stx == std::string::npos ? 0 : stx);
    payload = stx == std::string::npos || etx == std::string::npos
                  ? std::string()
                  : bytes.substr(stx + 1, etx - stx - 1);
  }
  std::copy_n(payload.begin(), std::min(payload.size(), frame.size()), frame.begin());
}

}  // namespace

class Scene::FixedClock : public platform::Clock {
 public:
  SampleTime now() override { return time_; }
  LocalTime toLocal(int32_t seconds) override {
    const std::time_t t = seconds;
    std::tm tm{};
    gmtime_r(&t, &tm);
    return platform::localTimeOf(tm);
  }
  void advance(int32_t ms) {
    const int32_t total = time_.millis + ms;
    time_.seconds += total / 1000;
    time_.millis = static_cast<uint16_t>(total % 1000);
  }

 private:
  SampleTime time_{kStart, 0, 0, 0};
};

// The status panes are kept; a message box would be a fault of the run and is reported.
class Scene::StatusUi : public platform::WindowlessUi {
 public:
  platform::Answer messageBox(const std::string& text, const std::string&,
                              platform::Buttons) override {
    std::fprintf(stderr, "velquor-screenshots: message box: %s\n", text.c_str());
    return platform::Answer::Ok;
  }
};

class Scene::NoProfile : public platform::ProfileStore {
 public:
  std::string read(const std::string&, const std::string&, const std::string& fallback) override {
    return fallback;
  }
  bool write(const std::string&, const std::string&, const std::string&) override { return true; }
};

Scene::Scene(Language lang)
    : lang_(lang),
      clock_(std::make_unique<FixedClock>()),
      ui_(std::make_unique<StatusUi>()),
      profile_(std::make_unique<NoProfile>()) {
  catalogue_.applyLanguage(lang);
  settings_.currentLanguage = lang;
  settings_.updateRateMs = 1000;
  settings_.xyGraphX = 0;
  settings_.xyGraphY = 3;
  tables_.ring.allocate(2000);
  platform::FileSystem& files = platform::posixFileSystem();
  recorder_ = std::make_unique<RecordingWriter>(tables_, catalogue_, *clock_, files,
                                                settings_.updateRateMs);
  playback_ =
      std::make_unique<Playback>(tables_, catalogue_, *ui_, views_, *clock_, files,
                                 PlaybackLinks{state_.graphicsMode, screen_, chartHeld_, axis_});
  app_ = std::make_unique<AppContext>(
      AppContext{tables_, settings_, catalogue_, state_, queue_, views_, *ui_, *clock_, *profile_,
                 paths_, *recorder_, *playback_, axis_, chartHeld_, screen_});
  evaluator_ =
      std::make_unique<Evaluator>(tables_, views_, *clock_, catalogue_, settings_.updateRateMs);

  // The demo's meters, assigned as its first start does: one graph each.
  for (int p = 0; p < kPortCount; ++p) {
    SimOptions options;
    std::string error;
    if (!parseSimOptions(DemoMeters::meterOptions(p), options, error))
      std::fprintf(stderr, "velquor-screenshots: COM%d: %s\n", p + 1, error.c_str());
    meters_.emplace_back(options);
  }
  applyMeterTypes(tables_, views_, DemoMeters::meterTypes());
  // Colours that read well on white, as a user would choose them in the graph dialog: red, blue,
  // pink and black (the light yellow and green of the first graphs' defaults are faint in text).
  constexpr int32_t kColours[] = {0, 2, 4, 5};
  for (int g = 0; g < kPortCount; ++g) tables_.graphs[g].colour = kColours[g];

  chart_ = std::make_unique<ChartWidget>(ChartViewLinks{tables_, settings_, catalogue_, axis_,
                                                        *playback_, chartHeld_, state_.graphicsMode,
                                                        screen_, *ui_, *clock_});
  chart_->setMinimisedQuery([] { return false; });
  bigText_ = std::make_unique<BigTextWindow>(*app_, nullptr);
  bar_ = std::make_unique<BarWidget>(tables_, catalogue_);
  pointer_ = std::make_unique<PointerWidget>(tables_, catalogue_);
  xy_ = std::make_unique<XYFrameWidget>(tables_, settings_, catalogue_, queue_);

  chart_->resize(820, 460);
  const QSize windows[] = {{390, 300}, {720, 300}, {440, 320}, {560, 460}};
  QWidget* tops[] = {bigText_.get(), bar_.get(), pointer_.get(), xy_.get()};
  for (int i = 0; i < 4; ++i) tops[i]->resize(windows[i]);
  chart_->show();
  for (QWidget* w : tops) w->show();
  QApplication::processEvents();

  queue_.registerWindow(WindowId::ChartView, chart_.get());
  xy_->handleMessage(platform::msg::XySetup{xy_->width(), xy_->height()});
  xy_->handleMessage(platform::msg::ViewResize{xy_->width(), xy_->height()});
  const std::pair<WindowId, platform::MessageHandler*> handlers[] = {
      {WindowId::BigView, bigText_.get()},
      {WindowId::BarGraph, bar_.get()},
      {WindowId::PointerMeter, pointer_.get()},
      {WindowId::XYFrame, xy_.get()},
      {WindowId::XYDisplay, &xy_->viewWidget()}};
  for (const auto& [id, handler] : handlers) queue_.registerWindow(id, handler);
  for (QWidget* w : {static_cast<QWidget*>(bigText_.get()), static_cast<QWidget*>(bar_.get()),
                     static_cast<QWidget*>(pointer_.get())}) {
    dynamic_cast<platform::MessageHandler*>(w)->handleMessage(
        platform::msg::ViewResize{w->width(), w->height()});
  }
}

Scene::~Scene() {
  for (int id = 0; id < static_cast<int>(WindowId::Count); ++id)
    queue_.unregisterWindow(static_cast<WindowId>(id));
}

void Scene::cycle() {
  clock_->advance(settings_.updateRateMs);
  ++cycles_;
  for (int p = 0; p < kPortCount; ++p) {
    PortRecord& port = tables_.ports[p];
    // The GDM 705 streams at its own pace; the cycle takes its latest frame.
    const uint64_t n =
        !isPolled(port.meterType)
            ? static_cast<uint64_t>(clock_->now().seconds - kStart) * 1000 / kGdmFrameMs + 1
            : cycles_;
    storeFrame(port.meterType, meters_[p].frameAt(n), port.frame);
    port.frameReady.store(true, std::memory_order_release);
  }
  evaluator_->onEvaluate();
  queue_.dispatchPending();
}

void Scene::changeRate(int32_t intervalMs) {
  // As the rate command does during a measurement: the chart's marker column, the marker, a
  // redraw of the chart (which takes the new time grid from the marker) and of the X-Y display.
  queue_.send(WindowId::ChartView, platform::msg::RateMarker{});
  settings_.updateRateMs = intervalMs;
  tables_.ring.appendMarker(clock_->now(), intervalMs);
  queue_.send(WindowId::ChartView, platform::msg::Redraw{});
  queue_.post(WindowId::XYDisplay, platform::msg::Redraw{});
  queue_.dispatchPending();
  QApplication::processEvents();
}

void Scene::measure() {
  tables_.ring.reset(settings_.updateRateMs, clock_->now());
  axis_.setFromMarker(tables_.ring, 0);
  queue_.post(WindowId::ChartView, platform::msg::Redraw{});
  queue_.dispatchPending();
  for (int i = 0; i < kFirstSeries; ++i) {
    cycle();
    if (i % 50 == 0) QApplication::processEvents();
  }
  changeRate(2000);
  for (int i = 0; i < kSecondSeries; ++i) {
    cycle();
    if (i % 50 == 0) QApplication::processEvents();
  }
  QApplication::processEvents();
  // The last cycle's small update shows the live legend; a full redraw leaves it empty.
  for (int i = 0; i < 5; ++i) {
    chart_->surface().flush();
    cycle();
    if (!chart_->surface().redrawPending()) break;
  }
}

std::vector<std::pair<const char*, QImage>> Scene::pictures() {
  QApplication::processEvents();
  return {{"chart", chart_->grab().toImage()},
          {"bigtext", bigText_->grab().toImage()},
          {"bar", bar_->grab().toImage()},
          {"pointer", pointer_->grab().toImage()},
          {"xy", xy_->grab().toImage()}};
}

}  // namespace vq::screenshots
