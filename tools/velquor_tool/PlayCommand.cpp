// velquor-tool play FILE [--capacity N] [--screens K] [--back B] [--lang de|en]: plays a recording
// back as the program does (first screen, K-1 times "Read next", then B times "Read before") and
// prints the state and the ring after each load. The numbers are read with the decimal separator
// the file shows unless --lang is given; --lang also sets the language of the status texts.

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/Catalogue.h"
#include "core/Crew.h"
#include "core/Playback.h"
#include "core/Tables.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/NumberFormat.h"
#include "platform/NumberText.h"
#include "platform/WindowlessUi.h"
#include "tools/velquor_tool/Args.h"
#include "tools/velquor_tool/Command.h"
#include "tools/velquor_tool/FileNumberLanguage.h"
#include "tools/velquor_tool/OutputBlock.h"
#include "tools/velquor_tool/RowNumbers.h"

namespace vq::tool {
namespace {

constexpr const char* kUsage =
    "play FILE [--capacity N] [--screens K] [--back B] [--lang de|en] [--time local|iso|epoch] "
    "[--threads N]";
// The next screen begins two lines after the one that passed nine tenths of the ring; with ten
// slots or fewer that can be beyond the screen's end, and a line would fall between two screens.
// The program's rings have at least 2000 slots.
constexpr int32_t kSmallestRing = 20;

// Status panes without a window; message boxes and dialogs are never asked by playback.
class PaneUi : public platform::WindowlessUi {
 public:
  platform::Answer messageBox(const std::string&, const std::string&, platform::Buttons) override {
    return platform::Answer::Cancel;
  }
};

// Keeps the main frame's playback posts for the tool's own loop; everything else is dropped.
class PlaybackQueue : public platform::MessageBus {
 public:
  bool post(platform::ReceiverId target, platform::Message message) override {
    if (target == WindowId::MainFrame && std::holds_alternative<platform::msg::Playback>(message))
      ++pending_;
    return true;
  }
  intptr_t send(platform::ReceiverId, platform::Message) override { return 1; }
  bool take() {
    if (pending_ == 0) return false;
    --pending_;
    return true;
  }

 private:
  int pending_ = 0;
};

// Counts are written without a sign.
std::optional<int32_t> parseCount(const std::string& s, int32_t low, int32_t high) {
  if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;
  const auto v = parseInteger(s, low, high);
  if (!v) return std::nullopt;
  return static_cast<int32_t>(*v);
}

// The longest row: "M", two times and twelve values with their names.
constexpr std::size_t kRowRoom = 64 + 12 * (platform::kNumberTextRoom + 6);

char* putTime(char* p, const SampleTime& t, TimeForm form) {
  using platform::putInt;
  if (form == TimeForm::Plain || form == TimeForm::Epoch) {
    p = putInt(p, t.seconds, 0, false);
    *p++ = form == TimeForm::Plain ? ' ' : '.';
    return putInt(p, t.millis, form == TimeForm::Plain ? 0 : 3, form == TimeForm::Epoch);
  }
  const time_t seconds = t.seconds;
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return putInt(p, t.seconds, 0, false);
  p = putInt(p, local.tm_year + 1900, 4, true);
  *p++ = '-';
  p = putInt(p, local.tm_mon + 1, 2, true);
  *p++ = '-';
  p = putInt(p, local.tm_mday, 2, true);
  *p++ = 'T';
  p = putInt(p, local.tm_hour, 2, true);
  *p++ = ':';
  p = putInt(p, local.tm_min, 2, true);
  *p++ = ':';
  p = putInt(p, local.tm_sec, 2, true);
  *p++ = '.';
  p = putInt(p, t.millis, 3, true);
  if (form == TimeForm::Iso) {
    const long east = local.tm_gmtoff / 60;
    *p++ = east < 0 ? '-' : '+';
    p = putInt(p, (east < 0 ? -east : east) / 60, 2, true);
    *p++ = ':';
    p = putInt(p, (east < 0 ? -east : east) % 60, 2, true);
  }
  return p;
}

// One entry's row at `p`; the end of what was written. Samples and markers only: the caller
// passes nothing else.
char* putRow(char* p, const SampleRecord& e, RowNumbers& numbers, TimeForm form) {
  using platform::putInt;
  *p++ = e.kind == entry::Marker ? 'U' : 'M';
  *p++ = ' ';
  p = putTime(p, e.time, form);
  if (e.kind == entry::Marker) {
    *p++ = ' ';
    p = putInt(p, e.markerInterval(), 0, false);
  } else {
    numbers.clear();
    const auto general = [](char* at, float v) {
      return platform::putGeneral(at, static_cast<double>(v), 5, Language::English);
    };
    const auto value = [&](char kind, int number, float v) {
      *p++ = ' ';
      *p++ = kind;
      p = putInt(p, number, 0, false);
      *p++ = '=';
      p = numbers.put(p, v, general);
    };
    for (int port = 0; port < kPortCount; ++port) {
      if (e.portValid[port]) value('p', port + 1, e.portValue[port]);
    }
    for (int g = 0; g < kGraphCount; ++g) {
      if (e.graphValid[g]) value('g', g + 1, e.graphValue[g]);
    }
  }
  *p++ = '\n';
  return p;
}

bool listed(const SampleRecord& e) { return e.kind == entry::Marker || e.kind == entry::Sample; }

// The rows of a screen in the ring's order. A long screen's rows are formed side by side, a
// slice of rows a thread, and each round's slices written in order; a row depends on its entry
// alone, so the text is the same either way.
class RowPrinter {
 public:
  RowPrinter(int threads, TimeForm form) : threads_(threads), form_(form) {}  // 0: one a core
  void print(const SampleRing& ring) {
    if (!crew_ && !alone_ && ring.count() >= 4 * kSliceRows) start();
    if (!crew_) {
      OutputBlock out;
      RowNumbers numbers;
      for (int32_t k = 0; k < ring.count(); ++k) {
        const SampleRecord& e = ring.entry(k);
        if (listed(e)) out.commit(putRow(out.room(kRowRoom), e, numbers, form_));
      }
      return;
    }
    std::vector<std::size_t> used(slices_.size());
    const auto slice = [&](int i) {
      RowNumbers numbers;
      char* const begin = slices_[static_cast<std::size_t>(i)].get();
      char* p = begin;
      const int32_t from = first_ + i * kSliceRows;
      const int32_t to = std::min(ring.count(), from + kSliceRows);
      for (int32_t k = from; k < to; ++k) {
        const SampleRecord& e = ring.entry(k);
        if (listed(e)) p = putRow(p, e, numbers, form_);
      }
      used[static_cast<std::size_t>(i)] = static_cast<std::size_t>(p - begin);
    };
    for (first_ = 0; first_ < ring.count(); first_ += kSliceRows * crew_->size()) {
      crew_->run(slice);
      for (std::size_t i = 0; i < used.size(); ++i)
        std::fwrite(slices_[i].get(), 1, used[i], stdout);
    }
    std::fflush(stdout);
  }

 private:
  static constexpr int32_t kSliceRows = 2048;

  void start() {
    const int threads = crewSize(threads_);
    alone_ = threads < 2;
    if (alone_) return;
    try {
      crew_ = std::make_unique<Crew>(threads);
    } catch (const std::system_error&) {
      alone_ = true;  // no threads to be had: one row after the other
      return;
    }
    for (int i = 0; i < crew_->size(); ++i)
      slices_.push_back(std::make_unique<char[]>(std::size_t{kSliceRows} * kRowRoom));
  }

  int threads_;
  TimeForm form_;
  std::unique_ptr<Crew> crew_;
  bool alone_ = false;
  std::vector<std::unique_ptr<char[]>> slices_;
  int32_t first_ = 0;
};

void printLoad(RowPrinter& rows, const Playback& playback, const Tables& tables, const PaneUi& ui,
               bool graphicsMode, const GraphicsScreen& screen) {
  const SampleRing& ring = tables.ring;
  std::printf("screen=%d count=%d position=%d moreToRead=%d canGoBack=%d status=\"%s\"\n",
              playback.screenNo(), ring.count(), ring.position(), playback.moreToRead() ? 1 : 0,
              playback.canGoBack() ? 1 : 0, ui.statusText(0).c_str());
  if (graphicsMode) {
    std::string line = "Z ";
    static constexpr char kHex[] = "0123456789abcdef";
    for (uint8_t b : screen) {
      line.push_back(kHex[b >> 4]);
      line.push_back(kHex[b & 15]);
    }
    std::printf("%s\n", line.c_str());
  }
  std::fflush(stdout);
  rows.print(tables.ring);
}

constexpr OptionSpec kOptions[] = {
    {"capacity", Value::Required, "The ring's slots, 20 to 1000000 (default: 2000).", "N"},
    {"screens", Value::Required, "Screens read: the first, then K-1 times Read next.", "K"},
    {"back", Value::Required, "Then B times Read before.", "B"},
    {"lang", Value::Required, "The language of the status texts and numbers.", "de|en"},
    {"time", Value::Required,
     "The rows' times as local time, ISO 8601 with the UTC offset or seconds since 1970 "
     "(default: SECONDS MILLIS).",
     "local|iso|epoch"},
    {"threads", Value::Required, "Threads for a long screen, 1 to 16 (default: one a core).", "N"},
};

int runPlay(const CommandArgs& args) {
  int32_t capacity = kMinCapacity, screens = 1, back = 0;
  int threads = 0;  // one a core
  std::optional<Language> given;
  TimeForm timeForm = TimeForm::Plain;
  for (const GivenOption& o : args.options) {
    const std::string& v = *o.value;
    const auto count = [&](int32_t low, int32_t high, int32_t& out) {
      const std::optional<int32_t> n = parseCount(v, low, high);
      if (n) out = *n;
      return n.has_value();
    };
    const auto range = [](int32_t low, int32_t high) {
      return "a number from " + std::to_string(low) + " to " + std::to_string(high);
    };
    if (o.name == "capacity" && !count(kSmallestRing, kMaxCapacity, capacity))
      return badArgument(kUsage, badValue(o, range(kSmallestRing, kMaxCapacity)));
    if (o.name == "screens" && !count(1, 1000000, screens))
      return badArgument(kUsage, badValue(o, range(1, 1000000)));
    if (o.name == "back" && !count(0, 1000000, back))
      return badArgument(kUsage, badValue(o, range(0, 1000000)));
    if (o.name == "threads") {
      int32_t n = 0;
      if (!count(1, kMostCrew, n)) return badArgument(kUsage, badValue(o, range(1, kMostCrew)));
      threads = n;
    }
    if (o.name == "lang" && !(given = languageOf(v)))
      return badArgument(kUsage, badValue(o, "de or en"));
    if (o.name == "time") {
      const std::optional<TimeForm> form = timeFormOf(v);
      if (!form) return badArgument(kUsage, badValue(o, "local, iso or epoch"));
      timeForm = *form;
    }
  }
  if (args.operands.empty()) return badArgument(kUsage, "FILE is needed");
  if (args.operands.size() > 1) return badArgument(kUsage, strayArgument(args.operands[1]));
  const std::string file = inputPath("play", args.operands[0]);
  if (file.empty()) return 1;
  const std::string* const path = &file;
  // The playback's own status text names no reason ("No file or file in use"): the open says it.
  if (!openRecording(file, given.value_or(Language::English))) return 1;

  Tables tables;
  if (!tables.ring.allocate(capacity)) {
    std::fprintf(stderr, "velquor-tool: no memory for %d ring slots\n", capacity);
    return 1;
  }
  Catalogue catalogue;
  catalogue.applyLanguage(given.value_or(Language::English));
  PaneUi ui;
  PlaybackQueue queue;
  ViewRouter views{queue};
  std::atomic<bool> graphicsMode{false};
  GraphicsScreen screen{};
  bool chartHeld = false;
  TimeAxis axis;
  Playback playback(tables, catalogue, ui, views, platform::systemClock(),
                    platform::posixSharedReadingFileSystem(),
                    PlaybackLinks{graphicsMode, screen, chartHeld, axis});
  const Language fileNumber = fileNumberLanguage(*path, given);
  playback.setNumberLanguage(fileNumber);

  RowPrinter rows(threads, timeForm);
  playback.setPieces(threads, 1 << 20, 4 << 20, 16384);
  if (!playback.readStart(*path)) {
    std::fprintf(stderr, "%s\n", ui.statusText(0).c_str());
    return 1;
  }
  printLoad(rows, playback, tables, ui, graphicsMode.load(), screen);
  const auto command = [&](void (Playback::*page)()) {
    (playback.*page)();
    while (queue.take()) {
      playback.loadScreen();
      printLoad(rows, playback, tables, ui, graphicsMode.load(), screen);
    }
  };
  for (int32_t i = 1; i < screens; ++i) command(&Playback::readNext);
  for (int32_t i = 0; i < back; ++i) command(&Playback::readBefore);
  const int64_t cut = playback.otherSeparatorNumbers();
  playback.readStop();
  std::fflush(stdout);
  // With a language given, the file's separator was not asked for (a mismatch is warned of).
  if (!given) reportMixedSeparators(*path, fileNumber, cut, Language::English);
  return 0;
}

const CommandRegistrar kRegistrar({"play", kUsage, runPlay,
                                   "Plays a recording back screen by screen, as the program does "
                                   "('-': standard input).",
                                   kOptions});

}  // namespace
}  // namespace vq::tool
