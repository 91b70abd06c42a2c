#include "core/Playback.h"

#include <cstring>

#include "core/Evaluation.h"
#include "core/GraphDefinition.h"
#include "core/TextPattern.h"

namespace vq {
namespace {}  // namespace

Playback::Playback(Tables& tables, const Catalogue& catalogue, platform::Ui& ui,
                   platform::MessageBus& bus, platform::Clock& clock, platform::FileSystem& files,
                   PlaybackLinks links)
    : tables_(tables),
      catalogue_(catalogue),
      ui_(ui),
      bus_(bus),
      files_(files),
      links_(links),
      times_(clock) {}

Playback::~Playback() = default;

bool Playback::readStart(const std::optional<std::string>& path) {
  if (active_) endPlayback(true);
  ui_.setStatusText(0, "");
  bool opened = false;
  if (path) {
    platform::OpenResult result = files_.openForReading(*path);
    if (!result.file) {
      // A FIFO, a device or a folder is named as such: "No file or file in use" would send the
      // user looking for another program holding it.
      ui_.setStatusText(
          0, result.error.code == platform::ErrorCode::NotRegularFile
                 ? *path + ": " + platform::fileErrorText(result.error, catalogue_.language())
                 : std::string(catalogue_.text(Row::NoFileOrInUse)));
    } else {
      file_ = std::move(result.file);
      reader_.attach(file_.get());
      active_ = true;
      resetGraphs();
      screenNo_ = 1;
      history_.assign(1, Visited{0, 1});
      current_ = 0;
      canGoBack_ = false;
      moreToRead_ = true;
      startOffset_ = 0;
      loadScreen();
      opened = true;
    }
  }
  adjust4000CountsSourceOne(tables_);
  return opened;
}

void Playback::resetGraphs() {
  // The operators and unit texts stay until a K line sets them.
  const GraphRecord defaults;
  for (GraphRecord& g : tables_.graphs) {
    g.slotFree = defaults.slotFree;
    g.colour = defaults.colour;
    g.autoScale = defaults.autoScale;
    g.chartScale = defaults.chartScale;
    g.xyScale = defaults.xyScale;
    g.barScale = defaults.barScale;
    g.pointerScale = defaults.pointerScale;
    g.chartAutoScale = defaults.chartAutoScale;
    g.xyAutoScale = defaults.xyAutoScale;
    g.barAutoScale = defaults.barAutoScale;
    g.pointerAutoScale = defaults.pointerAutoScale;
    g.displayCounts = defaults.displayCounts;
    g.sourceCounts = defaults.sourceCounts;
    std::memcpy(g.correction, defaults.correction, sizeof g.correction);
    std::memcpy(g.source, defaults.source, sizeof g.source);
  }
}

void Playback::endPlayback(bool clearStatus) {
  active_ = false;
  history_.assign(1, Visited{0, 1});
  current_ = 0;
  startOffset_ = 0;
  reader_.attach(nullptr);
  if (file_) {
    file_->close();  // read-only: nothing is lost if the system reports an error
    file_.reset();
  }
  links_.graphicsMode.store(false);
  if (clearStatus) ui_.setStatusText(0, "");
}

void Playback::loadScreen() {
  if (!active_ || !file_) return;  // a msg::Playback still queued when the playback ended
  SampleRing& ring = tables_.ring;
  reader_.setLanguage(numberLanguage_.value_or(catalogue_.language()));
  if (startOffset_ > 0) {
    reader_.restart(startOffset_);
    reader_.skipLine();  // the screen begins with a whole line
  } else {
    reader_.restart(0);
  }
  times_.begin();
  const int32_t capacity = ring.capacity();
  const int32_t mark = static_cast<int32_t>(int64_t{capacity} * 9 / 10);
  bool screenMarked = false;
  bool ended = false;
  startOffset_ = 0;
  int32_t n = 0;

  while (n < capacity && !ended) {
    const int c = reader_.readChar();
    switch (c) {
      case kEndOfFile:
        ended = true;
        break;
      case 'C': {
        int32_t port = 0, type = 0;
        const LineResult r = reader_.readConfig(port, type);
        if (r == LineResult::End) ended = true;
        if (r == LineResult::Done) tables_.ports[port - 1].meterType = static_cast<int8_t>(type);
        break;
      }
      case 'K': {
        GraphLine line;
        const LineResult r = reader_.readGraph(line);
        if (r == LineResult::End) ended = true;
        if (r == LineResult::Done) applyGraphLine(tables_.graphs, line);
        break;
      }
      case 'U': {
        RecordedTime time;
        int32_t interval = 0;
        const LineResult r = reader_.readSeries(time, interval);
        if (r == LineResult::End) ended = true;
        int32_t seconds = 0;
        if (r == LineResult::Done && times_.toSeconds(time, seconds)) {
          SampleRecord& slot = ring.slot(n);
          slot.kind = entry::Marker;
          slot.time = SampleTime{seconds, static_cast<uint16_t>(time.millis), 0, 0};
          slot.setMarkerInterval(interval);
          clearValidFlags(slot);
          links_.timeAxis.setFromMarker(ring, n);
          ++n;
        }
        break;
      }
      case 'M': {
        SampleLine line;
        const LineResult r = reader_.readSample(line);
        if (r == LineResult::End) ended = true;
        int32_t seconds = 0;
        if (r == LineResult::Done && times_.toSeconds(line.time, seconds)) {
          SampleRecord& slot = ring.slot(n);
          slot.kind = entry::Sample;
          slot.time = SampleTime{seconds, static_cast<uint16_t>(line.time.millis), 0, 0};
          for (int p = 0; p < kPortCount; ++p) {
            slot.portValid[p] = line.valid[p];
            if (line.valid[p]) slot.portValue[p] = line.value[p];
          }
          graphValues(tables_.graphs, slot);
          ++n;
        }
        break;
      }
      case 'Z': {
        showScreenNumber();
        if (reader_.readScreen(links_.graphicsScreen) == LineResult::End) {
          ended = true;
          break;
        }
        links_.graphicsMode.store(true);
        n = 0;
        screenMarked = true;
        startOffset_ = reader_.charCount();
        ended = true;
        break;
      }
      case '\n':
      case '\r':
        break;
      default:
        reader_.skipLine();
        break;
    }
    if (!ended && !screenMarked && n > mark) {
      screenMarked = true;
      startOffset_ = reader_.charCount();
    }
  }

  if (reader_.endReached()) {
    ui_.setStatusText(0, catalogue_.text(Row::EndOfFile));
    --screenNo_;
    moreToRead_ = false;
  }
  ring.setPositionAndCount(capacity > 0 ? n % capacity : 0, n);
  links_.chartHeld = true;
  bus_.post(platform::WindowId::BigTextPane, platform::msg::Redraw{});
  bus_.send(platform::WindowId::ChartView, platform::msg::Redraw{});
}

void Playback::showScreenNumber() {
  ui_.setStatusText(0, substituteNumber(catalogue_.text(Row::ScreenNumber), screenNo_));
}

void Playback::readNext() {
  if (!active_) return;
  ui_.setStatusText(0, "");
  if (current_ + 1 < history_.size()) {
    ++current_;
    screenNo_ = history_[current_].screenNo;
    startOffset_ = history_[current_].offset;
  } else if (startOffset_ == 0) {
    // The last load met the end of the file before it fixed a next screen: a new screen from
    // offset 0 would show the start of the file under a later number, so stay on this one.
    screenNo_ = history_[current_].screenNo;
    startOffset_ = history_[current_].offset;
  } else {
    ++screenNo_;
    history_.push_back(Visited{startOffset_, screenNo_});
    current_ = history_.size() - 1;
  }
  canGoBack_ = current_ > 0;
  bus_.post(platform::WindowId::MainFrame, platform::msg::Playback{});
}

void Playback::readBefore() {
  if (!active_) return;
  ui_.setStatusText(0, "");
  if (current_ == 0) {
    ui_.setStatusText(0, catalogue_.text(Row::StartOfFile));
    startOffset_ = 0;
    screenNo_ = 1;
    canGoBack_ = false;
  } else {
    --current_;
    startOffset_ = history_[current_].offset;
    screenNo_ = history_[current_].screenNo;
    if (current_ == 0) {
      canGoBack_ = false;
      ui_.setStatusText(0, catalogue_.text(Row::StartOfFile));
    }
  }
  moreToRead_ = true;
  bus_.post(platform::WindowId::MainFrame, platform::msg::Playback{});
}

}  // namespace vq
