// Recording files are outside input: any bytes must play back without reading or writing out of
// bounds, and leave the ring, the graphs and the ports in states the views can draw. The first two
// bytes choose the ring size, the language and a sequence of paging commands; the rest is the file.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Playback.h"
#include "core/Tables.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

class BytesFile : public vq::platform::File {
 public:
  explicit BytesFile(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  long read(void* buffer, std::size_t size) override {
    require(size <= static_cast<std::size_t>(vq::kReadBufferSize));
    const std::size_t n = position_ < bytes_.size() ? std::min(size, bytes_.size() - position_) : 0;
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<long>(n);
  }
  long write(const void*, std::size_t) override { return -1; }
  bool seek(int64_t offset) override {
    require(offset >= 0);
    position_ = static_cast<std::size_t>(offset);
    return true;
  }
  bool close() override { return true; }

 private:
  const std::vector<uint8_t>& bytes_;
  std::size_t position_ = 0;
};

class BytesFileSystem : public vq::platform::FileSystem {
 public:
  explicit BytesFileSystem(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  vq::platform::OpenResult createForWriting(const std::string&, vq::platform::CreateMode) override {
    return {};
  }
  vq::platform::OpenResult openForReading(const std::string&) override {
    return {std::make_unique<BytesFile>(bytes_), {}};
  }

 private:
  const std::vector<uint8_t>& bytes_;
};

class PaneUi : public vq::platform::Ui {
 public:
  vq::platform::Answer messageBox(const std::string&, const std::string&,
                                  vq::platform::Buttons) override {
    require(false);  // playback asks nothing
    return vq::platform::Answer::Cancel;
  }
  void setStatusText(int pane, const std::string& text) override {
    require(pane == 0);
    pane0 = text;
  }
  std::string statusText(int) const override { return pane0; }
  std::optional<std::string> fileDialog(const vq::platform::FileDialogRequest&) override {
    return {};
  }
  std::string pane0;
};

class NullBus : public vq::platform::MessageBus {
 public:
  bool post(vq::platform::WindowId, vq::platform::Message) override { return true; }
  intptr_t send(vq::platform::WindowId, vq::platform::Message) override { return 1; }
};

class UtcClock : public vq::platform::Clock {
 public:
  vq::SampleTime now() override { return {1042624800, 0, -60, 0}; }
  vq::LocalTime toLocal(int32_t seconds) override {
    const time_t t = static_cast<time_t>(seconds) + 3600;
    std::tm tm{};
    gmtime_r(&t, &tm);
    return vq::platform::localTimeOf(tm);
  }
};

void checkTables(const vq::Tables& tables, const vq::Playback& playback) {
  const vq::SampleRing& ring = tables.ring;
  require(ring.count() >= 0 && ring.count() <= ring.capacity());
  require(ring.position() == ring.count() % ring.capacity());
  for (int32_t k = 0; k < ring.count(); ++k) {
    const vq::SampleRecord& e = ring.entry(k);
    require(e.kind == vq::entry::Sample || e.kind == vq::entry::Marker);
    require(e.time.millis <= 999);
    if (e.kind == vq::entry::Marker) {
      for (bool v : e.portValid) require(!v);
    }
  }
  for (const vq::GraphRecord& g : tables.graphs) {
    require(std::memchr(g.unitText, 0, sizeof g.unitText) != nullptr);
    if (g.slotFree) continue;
    require(std::strlen(g.unitText) <= 3);
    require(g.colour >= 0 && g.colour <= vq::kNoColour);
    for (int32_t s : g.source) require((s >= 0 && s < vq::kPortCount) || s == vq::kNoSource);
    for (int32_t o : g.operation) require(o >= vq::op::None && o <= vq::op::Div);
    for (int32_t o : g.correctionOp) require(o >= vq::op::None && o <= vq::op::Div);
  }
  for (const vq::PortRecord& p : tables.ports)
    require(p.meterType >= 0 && p.meterType < vq::meter::Count);
  require(playback.screenNo() >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static vq::Tables tables;  // one ring block for the whole run, as in the program
  const int32_t capacity = 1 + data[0] % 48;
  if (tables.ring.capacity() != capacity) tables.ring.allocate(capacity);
  tables.graphs = std::array<vq::GraphRecord, vq::kGraphCount>{};
  for (vq::PortRecord& p : tables.ports) p.meterType = vq::meter::None;

  vq::Catalogue catalogue;
  catalogue.applyLanguage((data[1] & 0x80) ? vq::Language::German : vq::Language::English);
  const std::vector<uint8_t> bytes(data + 2, data + size);
  BytesFileSystem files(bytes);
  PaneUi ui;
  NullBus bus;
  UtcClock clock;
  std::atomic<bool> graphicsMode{false};
  vq::GraphicsScreen screen{};
  bool held = false;
  vq::TimeAxis axis;
  vq::Playback playback(tables, catalogue, ui, bus, clock, files,
                        vq::PlaybackLinks{graphicsMode, screen, held, axis});

  require(playback.readStart(std::string("fuzz.CMM")));
  checkTables(tables, playback);
  // Up to seven paging commands: bit set "Read next", clear "Read before".
  const int commands = (data[1] >> 4) & 7;
  for (int i = 0; i < commands; ++i) {
    if (data[1] & (1 << i))
      playback.readNext();
    else
      playback.readBefore();
    playback.loadScreen();
    checkTables(tables, playback);
  }
  playback.readStop();
  require(!graphicsMode.load());
  return 0;
}
