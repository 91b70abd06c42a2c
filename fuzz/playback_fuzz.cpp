// Recording files are outside input: any bytes must play back without reading or writing out of
// bounds, and leave the ring, the graphs and the ports in states the views can draw. The first two
// bytes choose the ring size, the language and a sequence of paging commands; the rest is the file.
// A second playback reads the same file in small pieces side by side and must leave exactly the
// same after every command.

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
#include "core/SessionEvents.h"
#include "core/Tables.h"

namespace {

// __builtin_trap ends the process at once in every build type, whereas assert disappears under
// NDEBUG; the fuzzer then keeps the input that led here.
void require(bool ok) {
  if (!ok) __builtin_trap();
}

// Serves the input from memory. The vector is only referenced, so it must outlive the file, and
// several files can read the same bytes, each with its own position_.
class BytesFile : public vq::platform::File {
 public:
  explicit BytesFile(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  long read(void* buffer, std::size_t size) override {
    require(size <= static_cast<std::size_t>(vq::kReadBufferSize));
    // The comparison comes before the subtraction because both are unsigned: past the end, size
    // minus position would wrap to a huge count. With 10 bytes, position 8 and a request for 23,
    // this gives 2; at position 10 or beyond it gives 0, the end of the file.
    const std::size_t n = position_ < bytes_.size() ? std::min(size, bytes_.size() - position_) : 0;
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<long>(n);
  }
  bool readsAt() const override { return true; }
  // Leaves position_ alone, so reads at different offsets neither disturb each other nor the
  // sequential read().
  long readAt(void* buffer, std::size_t size, int64_t offset) override {
    require(offset >= 0 && size <= static_cast<std::size_t>(vq::kReadBufferSize));
    const auto at = static_cast<std::size_t>(offset);
    const std::size_t n = at < bytes_.size() ? std::min(size, bytes_.size() - at) : 0;
    if (n > 0) std::memcpy(buffer, bytes_.data() + at, n);
    return static_cast<long>(n);
  }
  long write(const void*, std::size_t) override { return -1; }
  bool seek(int64_t offset) override {
    require(offset >= 0);
    // A position beyond the end is accepted; the next read() then returns 0.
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
    // Each open starts a new file at position 0 over the same bytes, whatever the name.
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

class NoViews : public vq::SessionEvents {
 public:
  void notify(const vq::SessionEvent&) override {}
};

class UtcClock : public vq::platform::Clock {
 public:
  // A constant time, so that both playbacks see the same clock and an input behaves the same on
  // every run.
  vq::SampleTime now() override { return {1042624800, 0, -60, 0}; }
  vq::LocalTime toLocal(int32_t seconds) override {
    // Local time is fixed at one hour ahead of UTC, independent of the machine's time zone: the
    // constant in now() is 10:00 UTC and becomes 11:00. gmtime_r fills the caller's tm and so
    // shares no static buffer between calls.
    const time_t t = static_cast<time_t>(seconds) + 3600;
    std::tm tm{};
    gmtime_r(&t, &tm);
    return vq::platform::localTimeOf(tm);
  }
};

void checkTables(const vq::Tables& tables, const vq::Playback& playback) {
  const vq::SampleRing& ring = tables.ring;
  require(ring.count() >= 0 && ring.count() <= ring.capacity());
  // Entries are filled from index 0 and playback never goes on past a full ring. With capacity 5,
  // three entries leave the position at 3 and five leave it at 0.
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
    // Checked for free slots too, and before the strlen below, which relies on the NUL being
    // inside the array.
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

// What one playback leaves, to be compared with the other's: values only where they are valid.
// One for the whole run, as the program has one: its threads are started once.
struct Side {
  // playback is declared last among the members, so it is constructed after everything handed to
  // it here and destroyed before any of that goes away.
  Side(vq::Tables& tables, vq::platform::FileSystem& files, int threads)
      : tables(tables),
        playback(tables, catalogue, ui, views, clock, files,
                 vq::PlaybackLinks{graphicsMode, screen, held, axis}) {
    playback.setPieces(threads, 23, 0, 1);
  }
  // Clears what the previous input left in the objects shared with playback. graphicsMode needs no
  // reset, since each run ends by requiring it to be false after readStop().
  void begin(vq::Language lang) {
    catalogue.applyLanguage(lang);
    ui.pane0.clear();
    screen = vq::GraphicsScreen{};
    held = false;
    axis = vq::TimeAxis{};
  }
  vq::Tables& tables;
  vq::Catalogue catalogue;
  PaneUi ui;
  NoViews views;
  UtcClock clock;
  std::atomic<bool> graphicsMode{false};
  vq::GraphicsScreen screen{};
  bool held = false;
  vq::TimeAxis axis;
  vq::Playback playback;
};

void requireSame(const Side& a, const Side& b) {
  const vq::SampleRing& ra = a.tables.ring;
  const vq::SampleRing& rb = b.tables.ring;
  // Equal counts come first, because the loop below uses ra's count to index both rings.
  require(ra.count() == rb.count() && ra.position() == rb.position());
  for (int32_t k = 0; k < ra.count(); ++k) {
    const vq::SampleRecord& x = ra.entry(k);
    const vq::SampleRecord& y = rb.entry(k);
    require(x.kind == y.kind && x.time.seconds == y.time.seconds && x.time.millis == y.time.millis);
    if (x.kind == vq::entry::Marker) {
      require(x.markerInterval() == y.markerInterval());
      continue;
    }
    // Valid values are compared by their bytes, so a NaN matches an identical NaN and 0 differs
    // from -0. Values not marked valid may differ.
    for (int p = 0; p < vq::kPortCount; ++p)
      require(x.portValid[p] == y.portValid[p] &&
              (!x.portValid[p] || std::memcmp(&x.portValue[p], &y.portValue[p], 4) == 0));
    for (int g = 0; g < vq::kGraphCount; ++g)
      require(x.graphValid[g] == y.graphValid[g] &&
              (!x.graphValid[g] || std::memcmp(&x.graphValue[g], &y.graphValue[g], 4) == 0));
  }
  require(a.playback.startOffset() == b.playback.startOffset());
  require(a.playback.screenNo() == b.playback.screenNo());
  require(a.playback.moreToRead() == b.playback.moreToRead());
  require(a.ui.pane0 == b.ui.pane0);
  for (int g = 0; g < vq::kGraphCount; ++g) {
    const vq::GraphRecord& x = a.tables.graphs[g];
    const vq::GraphRecord& y = b.tables.graphs[g];
    // Free slots are compared as well, including the bytes after the NUL in unitText. Both sides
    // must therefore start each input from identical graph records.
    require(x.slotFree == y.slotFree && x.colour == y.colour &&
            std::memcmp(x.source, y.source, sizeof x.source) == 0 &&
            std::memcmp(x.operation, y.operation, sizeof x.operation) == 0 &&
            std::memcmp(x.correctionOp, y.correctionOp, sizeof x.correctionOp) == 0 &&
            std::memcmp(x.correction, y.correction, sizeof x.correction) == 0 &&
            std::memcmp(x.unitText, y.unitText, sizeof x.unitText) == 0);
  }
  for (int p = 0; p < vq::kPortCount; ++p)
    require(a.tables.ports[p].meterType == b.tables.ports[p].meterType);
  require(a.graphicsMode.load() == b.graphicsMode.load() && a.screen == b.screen);
  require(a.axis.minorGridMinutes == b.axis.minorGridMinutes &&
          a.axis.majorGridMinutes == b.axis.majorGridMinutes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // One ring block each for the whole run, as in the program.
  static vq::Tables plainTables, pieceTables;
  // Gives 1 to 48 entries, never 0, which would break the modulo in checkTables; a byte of 50
  // gives 3. Such small rings let even short inputs fill them and make paging matter.
  const int32_t capacity = 1 + data[0] % 48;
  for (vq::Tables* tables : {&plainTables, &pieceTables}) {
    // With an unchanged capacity the ring goes into the next input as the last one left it, so
    // readStart() also has to cope with old entries.
    if (tables->ring.capacity() != capacity) tables->ring.allocate(capacity);
    tables->graphs = std::array<vq::GraphRecord, vq::kGraphCount>{};
    for (vq::PortRecord& p : tables->ports) p.meterType = vq::meter::None;
  }

  const vq::Language lang = (data[1] & 0x80) ? vq::Language::German : vq::Language::English;
  // Static because files keeps a reference to this vector. Assigning new content is fine, as
  // BytesFile asks for data() and size() on each read.
  static std::vector<uint8_t> bytes;
  bytes.assign(data + 2, data + size);
  static BytesFileSystem files(bytes);
  // Both sides are built on the first input only. They differ just in the thread count given to
  // setPieces().
  static Side plain(plainTables, files, 1);
  static Side pieces(pieceTables, files, 3);
  plain.begin(lang);
  pieces.begin(lang);

  // Opening must succeed for any content, even an empty file, which a two-byte input produces.
  require(plain.playback.readStart(std::string("fuzz.CMM")));
  require(pieces.playback.readStart(std::string("fuzz.CMM")));
  // Checking one side is enough, since requireSame() then ties the other to it.
  checkTables(plainTables, plain.playback);
  requireSame(plain, pieces);
  // Up to seven paging commands: bit set "Read next", clear "Read before".
  const int commands = (data[1] >> 4) & 7;
  for (int i = 0; i < commands; ++i) {
    for (Side* side : {&plain, &pieces}) {
      if (data[1] & (1 << i))
        side->playback.readNext();
      else
        side->playback.readBefore();
      side->playback.loadScreen();
    }
    checkTables(plainTables, plain.playback);
    requireSame(plain, pieces);
  }
  // Both playbacks stop before the next input replaces the bytes they read from.
  plain.playback.readStop();
  pieces.playback.readStop();
  require(!plain.graphicsMode.load() && !pieces.graphicsMode.load());
  return 0;
}
