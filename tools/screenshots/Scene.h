#pragma once
// One language's run for the screenshots: the application's objects, the four display views and
// the chart as the program makes them, fed by the demo meters' frames through the evaluation on a
// clock that advances one poll interval per cycle. UI thread only.

#include <QImage>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "acquisition/AcquisitionState.h"
#include "core/AppSettings.h"
#include "core/Catalogue.h"
#include "core/Evaluation.h"
#include "core/GraphicsScreen.h"
#include "core/Playback.h"
#include "core/RecordingWriter.h"
#include "core/Tables.h"
#include "core/TimeAxis.h"
#include "displays/ViewRouter.h"
#include "platform/MessageQueue.h"
#include "platform/PortPaths.h"
#include "shell/AppContext.h"
#include "sim/FrameSource.h"

namespace vq {
class ChartWidget;
class BarWidget;
class PointerWidget;
class XYFrameWidget;
class BigTextWindow;
}  // namespace vq

namespace vq::screenshots {

class Scene {
 public:
  explicit Scene(Language lang);
  ~Scene();

  // Ten minutes of measuring at one second, then a change to two seconds (a series marker).
  void measure();
  // Name and picture of each view, as its window shows it now.
  std::vector<std::pair<const char*, QImage>> pictures();

 private:
  class FixedClock;
  class StatusUi;
  class NoProfile;

  void cycle();
  void changeRate(int32_t intervalMs);

  Language lang_;
  std::unique_ptr<FixedClock> clock_;
  std::unique_ptr<StatusUi> ui_;
  std::unique_ptr<NoProfile> profile_;
  Catalogue catalogue_;
  Tables tables_;
  AppSettings settings_;
  AcquisitionState state_;
  GraphicsScreen screen_{};
  TimeAxis axis_;
  bool chartHeld_ = false;
  platform::MessageQueue queue_;
  ViewRouter views_{queue_};
  platform::PortPaths paths_;
  std::unique_ptr<RecordingWriter> recorder_;
  std::unique_ptr<Playback> playback_;
  std::unique_ptr<AppContext> app_;
  std::unique_ptr<Evaluator> evaluator_;
  std::vector<FrameSource> meters_;
  uint64_t cycles_ = 0;

  std::unique_ptr<ChartWidget> chart_;
  std::unique_ptr<BigTextWindow> bigText_;
  std::unique_ptr<BarWidget> bar_;
  std::unique_ptr<PointerWidget> pointer_;
  std::unique_ptr<XYFrameWidget> xy_;
};

}  // namespace vq::screenshots
