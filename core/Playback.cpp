#include "core/Playback.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <system_error>

#include "core/Crew.h"
#include "core/Evaluation.h"
#include "core/GraphDefinition.h"
#include "core/TextPattern.h"

namespace vq {
namespace {

constexpr int64_t kShortestPiece = 65536;

// One line of a screen: reads it and hands what it gives to `sink`. True when the screen ends
// with it (the end of the file, a line that the end cuts off, a screen line).
template <typename Sink>
bool readScreenLine(RecordingReader& reader, LocalTimeConverter& times,
                    std::array<GraphRecord, kGraphCount>& graphs, Sink& sink) {
  switch (reader.readChar()) {
    case kEndOfFile:
      return true;
    case 'C': {
      int32_t port = 0, type = 0;
      const LineResult r = reader.readConfig(port, type);
      if (r == LineResult::Done) sink.config(port, type);
      return r == LineResult::End;
    }
    case 'K': {
      GraphLine line;
      const LineResult r = reader.readGraph(line);
      if (r == LineResult::Done) {
        applyGraphLine(graphs, line);
        sink.graph(line);
      }
      return r == LineResult::End;
    }
    case 'U': {
      RecordedTime time;
      int32_t interval = 0;
      const LineResult r = reader.readSeries(time, interval);
      int32_t seconds = 0;
      if (r == LineResult::Done && times.toSeconds(time, seconds)) {
        SampleRecord& slot = sink.next();
        slot.kind = entry::Marker;
        slot.time = SampleTime{seconds, static_cast<uint16_t>(time.millis), 0, 0};
        slot.setMarkerInterval(interval);
        clearValidFlags(slot);
        sink.marker(interval);
        sink.commit(reader.charCount());
      }
      return r == LineResult::End;
    }
    case 'M': {
      SampleLine line;
      const LineResult r = reader.readSample(line);
      int32_t seconds = 0;
      if (r == LineResult::Done && times.toSeconds(line.time, seconds)) {
        SampleRecord& slot = sink.next();
        slot.kind = entry::Sample;
        slot.time = SampleTime{seconds, static_cast<uint16_t>(line.time.millis), 0, 0};
        for (int p = 0; p < kPortCount; ++p) {
          slot.portValid[p] = line.valid[p];
          if (line.valid[p]) slot.portValue[p] = line.value[p];
        }
        graphValues(graphs, slot);
        sink.commit(reader.charCount());
      }
      return r == LineResult::End;
    }
    case 'Z':
      sink.screenLine(reader);
      return true;
    case '\n':
    case '\r':
      return false;
    default:
      reader.skipLine();
      return false;
  }
}

}  // namespace

// Where a screen stands while it loads.
struct Playback::Screen {
  int32_t capacity = 0;
  int32_t mark = 0;  // past this many entries the next screen's start is fixed
  int32_t n = 0;
  bool marked = false;
  bool ended = false;
  bool noPieces = false;  // reading in pieces does not pay for the rest of this screen
  bool byPieces = false;  // the pieces completed the screen: endReached holds, not reader_
  bool endReached = false;
};

// The lines read the plain way go straight to the ring and the tables.
struct Playback::RingLines {
  Playback& playback;
  Screen& screen;

  SampleRecord& next() { return playback.tables_.ring.slot(screen.n); }
  void marker(int32_t) { playback.links_.timeAxis.setFromMarker(playback.tables_.ring, screen.n); }
  void commit(int64_t) { ++screen.n; }
  void config(int32_t port, int32_t type) {
    playback.tables_.ports[port - 1].meterType = static_cast<int8_t>(type);
  }
  void graph(const GraphLine&) {}  // already in the tables' graphs
  void screenLine(RecordingReader& reader) {
    playback.showScreenNumber();
    if (reader.readScreen(playback.links_.graphicsScreen) == LineResult::End) return;
    playback.links_.graphicsMode.store(true);
    screen.n = 0;
    screen.marked = true;
    playback.startOffset_ = reader.charCount();
  }
};

struct Playback::Pieces {
  // A line of a piece that changes more than its slot; `at` is the count of the piece's slots
  // before it.
  struct Special {
    enum Kind { Config, Graph, Marker };
    Kind kind = Config;
    int32_t at = 0;
    int32_t port = 0, type = 0, interval = 0;
    GraphLine line;
  };
  enum class Stop { Boundary, Ended, Full, Passed };

  struct Piece {
    explicit Piece(platform::File& file) : window(file) { reader.attach(&window); }
    platform::FileView window;
    RecordingReader reader;
    int64_t start = kNoLine, end = kNoLine;
    std::vector<SampleRecord> slots;
    std::vector<int64_t> slotEnds;  // the file offset after the line of each slot
    std::vector<Special> specials;
    Stop stop = Stop::Boundary;
    bool screenLine = false;  // the piece ends with a screen line
    LineResult screenResult = LineResult::End;
    GraphicsScreen screenImage{};
    int64_t screenEnd = 0;
    bool endReached = false;
    int32_t eofSlots = -1;     // the slots when the end of the file was first met
    bool eofWithSlot = false;  // ... by the line of the last of them
    std::optional<LocalTimeConverter> times;
    int64_t firstHour = LocalTimeConverter::kNoHour;  // the first offset it decided, and which
    int32_t firstWest = 0;
  };

  static Special special(Special::Kind kind, int32_t at) {
    Special s;
    s.kind = kind;
    s.at = at;
    return s;
  }

  struct Lines {
    Piece& piece;
    SampleRecord& next() { return piece.slots.emplace_back(); }
    void marker(int32_t interval) {
      Special s = special(Special::Marker, static_cast<int32_t>(piece.slots.size()) - 1);
      s.interval = interval;
      piece.specials.push_back(s);
    }
    void commit(int64_t end) { piece.slotEnds.push_back(end); }
    void config(int32_t port, int32_t type) {
      Special s = special(Special::Config, static_cast<int32_t>(piece.slots.size()));
      s.port = port;
      s.type = type;
      piece.specials.push_back(s);
    }
    void graph(const GraphLine& line) {
      Special s = special(Special::Graph, static_cast<int32_t>(piece.slots.size()));
      s.line = line;
      piece.specials.push_back(s);
    }
    void screenLine(RecordingReader& reader) {
      piece.screenLine = true;
      piece.screenResult = reader.readScreen(piece.screenImage);
      piece.screenEnd = reader.charCount();
    }
  };

  Pieces(Crew& crew, platform::File& file) : crew(crew) {
    for (int i = 0; i < crew.size(); ++i) pieces.push_back(std::make_unique<Piece>(file));
  }

  // Reads piece k of the wave that begins at the M line at `base`.
  void read(int k) {
    Piece& p = *pieces[static_cast<std::size_t>(k)];
    p.slots.clear();
    p.slotEnds.clear();
    p.specials.clear();
    p.screenLine = false;
    p.endReached = false;
    p.eofSlots = -1;
    p.eofWithSlot = false;
    p.firstHour = LocalTimeConverter::kNoHour;
    p.start = k == 0 ? base : findSampleLine(p.window, base + k * pieceBytes);
    p.end = findSampleLine(p.window, base + (k + 1) * pieceBytes);
    p.times = times;
    p.stop = Stop::Boundary;
    if (p.start >= p.end) {  // no line of its own
      p.start = p.end;
      return;
    }
    if (k > 0) p.times->forgetKept();
    std::array<GraphRecord, kGraphCount> ownGraphs = graphs;
    RecordingReader& reader = p.reader;
    reader.setLanguage(language);
    reader.restart(p.start);
    Lines lines{p};
    for (;;) {
      if (reader.standsBefore(p.end)) break;
      if (reader.passed(p.end)) {
        p.stop = Stop::Passed;
        break;
      }
      if (p.slots.size() >= need) {
        p.stop = Stop::Full;
        break;
      }
      const std::size_t before = p.slots.size();
      const bool ended = readScreenLine(reader, *p.times, ownGraphs, lines);
      if (p.firstHour == LocalTimeConverter::kNoHour) {
        p.firstHour = p.times->keptHour();
        p.firstWest = p.times->keptWest();
      }
      if (p.eofSlots < 0 && reader.endReached()) {
        p.eofSlots = static_cast<int32_t>(p.slots.size());
        p.eofWithSlot = p.slots.size() > before;
      }
      if (ended) {
        p.stop = Stop::Ended;
        break;
      }
    }
    p.endReached = reader.endReached();
  }

  Crew& crew;
  std::vector<std::unique_ptr<Piece>> pieces;
  // The wave being read: set before crew.run().
  int64_t base = 0;
  int64_t pieceBytes = 0;
  std::size_t need = 0;
  Language language = Language::English;
  std::array<GraphRecord, kGraphCount> graphs{};
  std::optional<LocalTimeConverter> times;
  // Bulk copies of the pieces' slots to the ring, made side by side after a wave is taken over.
  struct Copy {
    int32_t to = 0, count = 0;
  };
  std::vector<Copy> copies;
};

Playback::Playback(Tables& tables, const Catalogue& catalogue, platform::Ui& ui,
                   SessionEvents& events, platform::Clock& clock, platform::FileSystem& files,
                   PlaybackLinks links)
    : tables_(tables),
      catalogue_(catalogue),
      ui_(ui),
      events_(events),
      files_(files),
      links_(links),
      times_(clock) {}

Playback::~Playback() = default;

int64_t Playback::otherSeparatorNumbers() const {
  int64_t n = reader_.otherSeparatorNumbers();
  if (pieces_)
    for (const auto& p : pieces_->pieces) n += p->reader.otherSeparatorNumbers();
  return n;
}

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
      fileLanguage_ = numberLanguage_ ? std::nullopt : detectNumberLanguage(reader_);
      keepLiveSetup();
      resetGraphs();
      screenNo_ = 1;
      history_.assign(1, Visited{0, 1});
      current_ = 0;
      canGoBack_ = false;
      moreToRead_ = true;
      startOffset_ = 0;
      pieces_.reset();
      wavesRead_ = 0;
      const int threads = crewSize(pieceThreads_);
      if (threads > 1 && file_->readsAt()) {
        try {
          if (!crew_ || crew_->size() != threads) {
            crew_.reset();
            crew_ = std::make_unique<Crew>(threads);
          }
          pieces_ = std::make_unique<Pieces>(*crew_, *file_);
        } catch (const std::system_error&) {
          pieces_.reset();  // no threads to be had: the plain way reads the same
        }
      }
      loadScreen();
      noteFileNumbers();
      opened = true;
    }
  }
  adjust4000CountsSourceOne(tables_);
  return opened;
}

Language Playback::numberLanguage() const {
  if (numberLanguage_) return *numberLanguage_;
  return fileLanguage_.value_or(catalogue_.language());
}

void Playback::noteFileNumbers() {
  if (!fileLanguage_ || *fileLanguage_ == catalogue_.language()) return;
  // Behind the end-of-file text of a short file, which stays.
  std::string text =
      moreToRead_ ? std::string() : catalogue_.text(Row::EndOfFile) + std::string(" ");
  text += catalogue_.text(*fileLanguage_ == Language::English ? Row::FileNumbersWithPoint
                                                              : Row::FileNumbersWithComma);
  ui_.setStatusText(0, text);
}

void Playback::keepLiveSetup() {
  LiveSetup live{tables_.graphs, {}, {}, tables_.uses4000Counts};
  for (int p = 0; p < kPortCount; ++p) {
    live.meterTypes[p] = tables_.ports[p].meterType;
    live.countRanges[p] = tables_.ports[p].countRange;
  }
  live_ = live;
}

void Playback::restoreLiveSetup() {
  if (!live_) return;
  tables_.graphs = live_->graphs;
  for (int p = 0; p < kPortCount; ++p) {
    tables_.ports[p].meterType = live_->meterTypes[p];
    tables_.ports[p].countRange = live_->countRanges[p];
  }
  tables_.uses4000Counts = live_->uses4000Counts;
  live_.reset();
  // The screen is shown with the graphs it has now.
  events_.notify(event::Redraw{.views = event::BigText | event::Chart});
}

void Playback::makeWayForMeasurement() {
  if (active_) endPlayback(true);
  if (!ringHoldsRecording_) return;
  ringHoldsRecording_ = false;
  tables_.ring.setPositionAndCount(0, 0);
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
  pieces_.reset();
  if (file_) {
    file_->close();  // read-only: nothing is lost if the system reports an error
    file_.reset();
  }
  links_.graphicsMode.store(false);
  fileLanguage_.reset();
  restoreLiveSetup();
  if (clearStatus) ui_.setStatusText(0, "");
}

void Playback::setPieces(int threads, int64_t pieceBytes, int64_t minimumBytes,
                         int32_t minimumEntries) {
  pieceThreads_ = std::clamp(threads, 0, kMostCrew);
  pieceBytes_ = std::max<int64_t>(pieceBytes, 1);
  piecesFrom_ = std::max<int64_t>(minimumBytes, 0);
  piecesFromEntries_ = std::max<int32_t>(minimumEntries, 1);
}

void Playback::loadScreen() {
  if (!active_ || !file_) return;  // a msg::Playback still queued when the playback ended
  SampleRing& ring = tables_.ring;
  reader_.setLanguage(numberLanguage());
  if (startOffset_ > 0) {
    reader_.restart(startOffset_);
    reader_.skipLine();  // the screen begins with a whole line
  } else {
    reader_.restart(0);
  }
  times_.begin();
  Screen screen;
  screen.capacity = ring.capacity();
  screen.mark = static_cast<int32_t>(int64_t{screen.capacity} * 9 / 10);
  screen.noPieces = !pieces_;
  startOffset_ = 0;
  RingLines lines{*this, screen};

  while (screen.n < screen.capacity && !screen.ended) {
    int64_t lineStart = 0;
    if (!screen.noPieces && reader_.atSampleLine(lineStart)) {
      if (piecesPay(lineStart, screen)) {
        loadPieces(lineStart, screen);
        continue;
      }
      screen.noPieces = true;
    }
    screen.ended = readScreenLine(reader_, times_, tables_.graphs, lines);
    if (!screen.ended && !screen.marked && screen.n > screen.mark) {
      screen.marked = true;
      startOffset_ = reader_.charCount();
    }
  }

  if (screen.byPieces ? screen.endReached : reader_.endReached()) {
    ui_.setStatusText(0, catalogue_.text(Row::EndOfFile));
    --screenNo_;
    moreToRead_ = false;
  }
  const int32_t n = screen.n;
  ring.setPositionAndCount(screen.capacity > 0 ? n % screen.capacity : 0, n);
  ringHoldsRecording_ = true;
  links_.chartHeld = true;
  events_.notify(event::Redraw{.views = event::BigText | event::Chart, .waitFor = event::Chart});
}

bool Playback::piecesPay(int64_t lineStart, const Screen& screen) {
  if (screen.capacity - screen.n < piecesFromEntries_) return false;
  char byte = 0;
  return file_->readAt(&byte, 1, lineStart + piecesFrom_) == 1;
}

void Playback::loadPieces(int64_t lineStart, Screen& screen) {
  Pieces& w = *pieces_;
  SampleRing& ring = tables_.ring;
  w.language = numberLanguage();
  w.base = lineStart;
  // A wave is as long as the screen still needs, as far as the bytes an entry took so far tell
  // (the writer's four-port line is about a hundred): the pieces of a short screen stay short.
  int64_t bytesPerEntry = 128;
  // A piece's bulk copy to the ring waits for its thread's next task: the next wave's reading
  // of that piece begins with it, and the last wave's copies are made at the end.
  const std::function<void(int)> copy = [&w, &ring](int k) {
    Pieces::Copy& c = w.copies[static_cast<std::size_t>(k)];
    if (c.count > 0)
      std::memcpy(&ring.slot(c.to), w.pieces[static_cast<std::size_t>(k)]->slots.data(),
                  sizeof(SampleRecord) * static_cast<std::size_t>(c.count));
    c.count = 0;
  };
  const std::function<void(int)> read = [&w, &copy](int k) {
    copy(k);
    w.read(k);
  };
  w.copies.assign(static_cast<std::size_t>(w.crew.size()), Pieces::Copy{});
  const auto takeCopies = [&] {
    int64_t total = 0;
    for (const Pieces::Copy& c : w.copies) total += c.count;
    if (total >= 4096) {
      w.crew.run(copy);
    } else {
      for (int k = 0; k < w.crew.size(); ++k) copy(k);
    }
  };
  // The plain way goes on from a piece's start: the state there is the one taken over so far.
  const auto readOnFrom = [&](int64_t offset) {
    takeCopies();
    reader_.restart(offset);
  };
  // The screen is complete: the end of the file is as the piece's reader met it.
  const auto complete = [&](bool endReached) {
    takeCopies();
    screen.byPieces = true;
    screen.endReached = endReached;
  };

  for (;;) {
    w.need = static_cast<std::size_t>(screen.capacity - screen.n);
    const int64_t wanted = static_cast<int64_t>(w.need) * bytesPerEntry / w.crew.size() + 1;
    w.pieceBytes =
        std::min(pieceBytes_, std::max(std::min<int64_t>(pieceBytes_, kShortestPiece), wanted));
    const int32_t entriesBefore = screen.n;
    w.graphs = tables_.graphs;
    w.times = times_;
    w.crew.run(read);
    ++wavesRead_;

    bool graphsChanged = false;
    for (int k = 0; k < w.crew.size(); ++k) {
      Pieces::Piece& p = *w.pieces[static_cast<std::size_t>(k)];
      // A piece's first offset differs from the one kept for the same hour before it only where
      // a zone changes its offset within the hour: read it the plain way.
      if (k > 0 && p.firstHour != LocalTimeConverter::kNoHour && p.firstHour == times_.keptHour() &&
          p.firstWest != times_.keptWest()) {
        readOnFrom(p.start);
        return;
      }
      if (p.stop == Pieces::Stop::Passed) {  // a line ran past the next piece's start
        readOnFrom(p.start);
        return;
      }
      const auto count = static_cast<int32_t>(p.slots.size());
      if (p.specials.empty() && !graphsChanged) {
        const int32_t taken = std::min(count, screen.capacity - screen.n);
        w.copies[static_cast<std::size_t>(k)] = Pieces::Copy{screen.n, taken};
        if (!screen.marked && screen.n + taken > screen.mark) {
          screen.marked = true;
          startOffset_ = p.slotEnds[static_cast<std::size_t>(screen.mark - screen.n)];
        }
        screen.n += taken;
        if (screen.n == screen.capacity) {
          complete(p.eofSlots == taken && p.eofWithSlot);
          return;
        }
      } else {
        // Line by line, as the plain way takes them; after a graph line of an earlier piece, the
        // graph values are formed again from the tables' graphs.
        const bool formAgain = graphsChanged;
        std::size_t next = 0;
        for (int32_t i = 0; i <= count; ++i) {
          for (; next < p.specials.size() && p.specials[next].at == i; ++next) {
            const Pieces::Special& sp = p.specials[next];
            switch (sp.kind) {
              case Pieces::Special::Config:
                tables_.ports[sp.port - 1].meterType = static_cast<int8_t>(sp.type);
                break;
              case Pieces::Special::Graph:
                applyGraphLine(tables_.graphs, sp.line);
                graphsChanged = true;
                break;
              case Pieces::Special::Marker:
                links_.timeAxis.setFromInterval(sp.interval);
                break;
            }
          }
          if (i == count) break;
          SampleRecord& slot = ring.slot(screen.n);
          slot = p.slots[static_cast<std::size_t>(i)];
          if (formAgain && slot.kind == entry::Sample) graphValues(tables_.graphs, slot);
          ++screen.n;
          if (!screen.marked && screen.n > screen.mark) {
            screen.marked = true;
            startOffset_ = p.slotEnds[static_cast<std::size_t>(i)];
          }
          if (screen.n == screen.capacity) {
            complete(p.eofSlots == i + 1 && p.eofWithSlot);
            return;
          }
        }
      }
      if (p.times->keptHour() != LocalTimeConverter::kNoHour) times_ = *p.times;
      if (p.stop == Pieces::Stop::Ended) {
        if (p.screenLine) {
          showScreenNumber();
          if (p.screenResult != LineResult::End) {
            links_.graphicsScreen = p.screenImage;
            links_.graphicsMode.store(true);
            screen.n = 0;
            screen.marked = true;
            startOffset_ = p.screenEnd;
          }
        }
        screen.ended = true;
        complete(p.endReached);
        return;
      }
      // Full stops at the capacity above; what is left stopped at the next piece's start.
    }
    const int64_t end = w.pieces.back()->end;
    if (screen.n > entriesBefore)
      bytesPerEntry = std::max<int64_t>(1, (end - w.base) / (screen.n - entriesBefore) * 5 / 4);
    w.base = end;
    if (screen.capacity - screen.n < piecesFromEntries_) {
      // Too little is left for another wave: the plain way reads on from there.
      readOnFrom(w.base);
      return;
    }
  }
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
  events_.notify(event::PlaybackPage{});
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
  events_.notify(event::PlaybackPage{});
}

}  // namespace vq
