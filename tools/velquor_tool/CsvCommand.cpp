// velquor-tool csv FILE [--lang de|en] [--sep ;]: a recording as CSV for spreadsheets. One row per
// sample line: the local time stamp (ISO 8601 with milliseconds), the series (counting the U
// lines, so a new series starts at each update-rate change), one column per port and per graph
// that the file uses. Graph values come from the K lines by the arithmetic playback uses; a
// missing value is an empty cell. Numbers are written with the decimal separator of --lang
// (English without it) and read with the one the file shows unless --input-lang is given: an
// English file can become a German table. The default column separator is ',' in English and
// ';' in German. The file is read twice (columns, then
// rows) through the playback reader, never whole.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/Catalogue.h"
#include "core/CivilDate.h"
#include "core/Crew.h"
#include "core/Evaluation.h"
#include "core/LocalTimeConverter.h"
#include "core/RecordingReader.h"
#include "core/Tables.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/NumberFormat.h"
#include "platform/NumberText.h"
#include "tools/velquor_tool/Args.h"
#include "tools/velquor_tool/Command.h"
#include "tools/velquor_tool/FileNumberLanguage.h"
#include "tools/velquor_tool/OutputBlock.h"
#include "tools/velquor_tool/RowNumbers.h"

namespace vq::tool {
namespace {

constexpr const char* kUsage =
    "csv FILE [--lang de|en] [--input-lang de|en] [--sep ;] [--time local|iso|epoch] [--crlf] "
    "[--bom] [--threads N]";

enum class LinesEnd { File, Boundary, Passed };

// What one pass over the file meets from where the reader stands: graph lines (`graph`), series
// lines counted, and `row` called for every usable sample line. Stops at the end of the file, or
// before the M line at `boundary` (Boundary), or where a line ran past it (Passed, a screen line).
template <typename Row, typename Graph>
LinesEnd readLines(RecordingReader& reader, int64_t boundary,
                   std::array<GraphRecord, kGraphCount>& graphs, int32_t& series, Row row,
                   Graph graph) {
  for (;;) {
    if (boundary != kNoLine) {
      if (reader.standsBefore(boundary)) return LinesEnd::Boundary;
      if (reader.passed(boundary)) return LinesEnd::Passed;
    }
    const int c = reader.readChar();
    LineResult r = LineResult::Done;
    if (c == kEndOfFile) return LinesEnd::File;
    if (c == 'K') {
      GraphLine line;
      r = reader.readGraph(line);
      if (r == LineResult::Done) {
        applyGraphLine(graphs, line);
        graph(line);
      }
    } else if (c == 'C') {
      int32_t port = 0, type = 0;
      r = reader.readConfig(port, type);
    } else if (c == 'U') {
      RecordedTime time;
      int32_t interval = 0;
      r = reader.readSeries(time, interval);
      if (r == LineResult::Done) ++series;
    } else if (c == 'M') {
      SampleLine line;
      r = reader.readSample(line);
      if (r == LineResult::Done) row(line);
    } else if (c == 'Z') {
      GraphicsScreen image;
      r = reader.readScreen(image);
    } else if (!isLineEnd(c)) {
      reader.skipLine();
    }
    if (r == LineResult::End) return LinesEnd::File;
  }
}

template <typename Row>
void readRecording(RecordingReader& reader, std::array<GraphRecord, kGraphCount>& graphs,
                   int32_t& series, Row row) {
  reader.restart(0);
  readLines(reader, kNoLine, graphs, series, row, [](const GraphLine&) {});
}

std::string cell(const std::string& text, char separator) {
  if (text.find_first_of(std::string{separator, '"', '\n', '\r'}) == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

// Normalised ISO 8601 local time ("%04d-%02d-%02dT%02d:%02d:%02d.%03d"); null when the time
// cannot be represented, else the end of the text.
char* isoTime(const RecordedTime& t, char* out) {
  using platform::putInt;
  int32_t s = 0;
  if (!recordedSeconds(t, 0, s)) return nullptr;
  const int64_t seconds = s;
  const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const int64_t inDay = seconds - days * 86400;
  int64_t year = 0;
  int month = 0, day = 0;
  civilFromDays(days, year, month, day);
  out = putInt(out, year, 4, true);
  *out++ = '-';
  out = putInt(out, month, 2, true);
  *out++ = '-';
  out = putInt(out, day, 2, true);
  *out++ = 'T';
  out = putInt(out, inDay / 3600, 2, true);
  *out++ = ':';
  out = putInt(out, inDay / 60 % 60, 2, true);
  *out++ = ':';
  out = putInt(out, inDay % 60, 2, true);
  *out++ = '.';
  return putInt(out, t.millis, 3, true);
}

// The time stamp of a row: the recorded local time ("local", the default), the same with the
// UTC offset in force then ("iso"), or seconds since 1970 ("epoch"), each with milliseconds. The
// text up to the seconds is kept from the row before: samples come many to a second, and the
// date arithmetic is the dearest part of a row's time stamp.
class TimeText {
 public:
  explicit TimeText(TimeForm form = TimeForm::Local)
      : form_(form), converter_(platform::systemClock()) {
    converter_.begin();
  }

  char* put(const RecordedTime& t, char* out) {
    if (!known_ || t.second != last_.second || t.minute != last_.minute || t.hour != last_.hour ||
        t.day != last_.day || t.month != last_.month || t.year != last_.year) {
      last_ = t;
      last_.millis = 0;
      known_ = true;
      valid_ = prepare();
    }
    if (!valid_) return nullptr;
    std::memcpy(out, text_, length_);
    out += length_;
    const int32_t ms = t.millis;  // 0..999 in a usable line
    if (ms < 0 || ms > 999) {
      out = platform::putInt(out, ms, 3, true);
    } else {
      out[0] = static_cast<char>('0' + ms / 100);
      out[1] = static_cast<char>('0' + ms / 10 % 10);
      out[2] = static_cast<char>('0' + ms % 10);
      out += 3;
    }
    std::memcpy(out, suffix_, suffixLength_);
    return out + suffixLength_;
  }

 private:
  // text_ (up to the point) and suffix_ (after the milliseconds) of last_.
  bool prepare() {
    suffixLength_ = 0;
    if (form_ == TimeForm::Local) {
      char* end = isoTime(last_, text_);
      length_ = end ? static_cast<std::size_t>(end - text_) - 3 : 0;  // without the "000"
      return end != nullptr;
    }
    int32_t utc = 0, wall = 0;
    if (!converter_.toSeconds(last_, utc) || !recordedSeconds(last_, 0, wall)) return false;
    if (form_ == TimeForm::Epoch) {
      char* end = platform::putInt(text_, utc, 0, false);
      *end++ = '.';
      length_ = static_cast<std::size_t>(end - text_);
      return true;
    }
    char* end = isoTime(last_, text_);
    if (end == nullptr) return false;
    length_ = static_cast<std::size_t>(end - text_) - 3;
    const int32_t east = (wall - utc) / 60;
    char* p = suffix_;
    *p++ = east < 0 ? '-' : '+';
    p = platform::putInt(p, (east < 0 ? -east : east) / 60, 2, true);
    *p++ = ':';
    p = platform::putInt(p, (east < 0 ? -east : east) % 60, 2, true);
    suffixLength_ = static_cast<std::size_t>(p - suffix_);
    return true;
  }

  TimeForm form_;
  LocalTimeConverter converter_;
  RecordedTime last_;
  bool known_ = false;
  bool valid_ = false;
  char text_[64] = {};
  std::size_t length_ = 0;
  char suffix_[8] = {};
  std::size_t suffixLength_ = 0;
};

// A row of the table for a sample line, under the graph definitions in force at that line.
struct RowWriter {
  // The longest row: a time stamp of an out-of-range year, the series and twelve numbers.
  static constexpr std::size_t kRoom = 64 + 24 + 12 * (platform::kNumberTextRoom + 1) + 1;

  // Writes at `p`; the end of the row, or null for a time that has no text.
  char* put(char* p, const SampleLine& line, const std::array<GraphRecord, kGraphCount>& graphs,
            int32_t series) {
    p = times.put(line.time, p);
    if (!p) return nullptr;
    SampleRecord record{};
    record.kind = entry::Sample;
    for (int port = 0; port < kPortCount; ++port) {
      record.portValid[port] = line.valid[port];
      record.portValue[port] = line.value[port];
    }
    graphValues(graphs, record);
    *p++ = sep;
    p = platform::putInt(p, series, 0, false);
    numbers.clear();
    const Language lang = this->lang;
    const auto general = [lang](char* at, float v) {
      return platform::putGeneral(at, static_cast<double>(v), 7, lang);
    };
    const auto value = [&](bool valid, float v) {
      *p++ = sep;
      if (valid) p = numbers.put(p, v, general);
    };
    for (int port = 0; port < kPortCount; ++port) {
      if (portUsed[port]) value(record.portValid[port], record.portValue[port]);
    }
    for (int g = 0; g < kGraphCount; ++g) {
      if (!defined[g].slotFree) value(record.graphValid[g], record.graphValue[g]);
    }
    if (crlf) *p++ = '\r';
    *p++ = '\n';
    return p;
  }

  std::array<bool, kPortCount> portUsed{};
  std::array<GraphRecord, kGraphCount> defined{};
  char sep = ',';
  bool crlf = false;
  Language lang = Language::English;
  TimeText times;
  RowNumbers numbers;
};

// Both passes over a long file in pieces side by side, one a thread, each from an M line: the
// first records what each piece changes (graph lines, series lines, ports with values), so that
// the second knows the state at each piece's start and forms the pieces' rows side by side, to
// be written in the file's order. The lines are those of one reading from the start: where a
// line runs past the next piece's start (a screen line), run() declines and the plain way reads.
class CsvPieces {
 public:
  static constexpr int64_t kPieceBytes = 1 << 20;

  CsvPieces(platform::File& file, Language numbers, int threads) : file_(file), crew_(threads) {
    for (int i = 0; i < crew_.size(); ++i) {
      auto w = std::make_unique<Worker>(file);
      w->reader.attach(&w->view);
      w->reader.setLanguage(numbers);
      workers_.push_back(std::move(w));
    }
  }

  int64_t otherSeparatorNumbers() const {
    int64_t n = 0;
    for (const auto& w : workers_) n += w->reader.otherSeparatorNumbers();
    return n;
  }

  // Pass one; false when the file must be read the plain way.
  bool firstPass(std::array<bool, kPortCount>& portUsed,
                 std::array<GraphRecord, kGraphCount>& graphs) {
    bool last = false;
    for (int64_t wave = 0; !last; ++wave) {
      const std::size_t first = pieces_.size();
      pieces_.resize(first + workers_.size());
      crew_.run([&](int i) {
        Piece& p = pieces_[first + static_cast<std::size_t>(i)];
        const int64_t j = wave * crew_.size() + i;
        p.start = j == 0 ? 0 : findSampleLine(file_, j * kPieceBytes);
        p.end = findSampleLine(file_, (j + 1) * kPieceBytes);
        if (p.start >= p.end) {
          p.stop = LinesEnd::Boundary;
          p.start = p.end;
          return;
        }
        RecordingReader& reader = workers_[static_cast<std::size_t>(i)]->reader;
        reader.setSampleValues(false);
        reader.restart(p.start);
        std::array<GraphRecord, kGraphCount> own{};
        p.stop = readLines(
            reader, p.end, own, p.series,
            [&p](const SampleLine& line) {
              for (int k = 0; k < kPortCount; ++k) p.portUsed[k] = p.portUsed[k] || line.valid[k];
            },
            [&p](const GraphLine& line) { p.graphLines.push_back(line); });
      });
      for (std::size_t k = first; k < pieces_.size(); ++k) {
        if (pieces_[k].stop == LinesEnd::Passed) return false;
        if (pieces_[k].stop == LinesEnd::File) {
          pieces_.resize(k + 1);  // the file ends in it (or reads no further)
          last = true;
          break;
        }
      }
    }
    for (const Piece& p : pieces_) {
      for (int k = 0; k < kPortCount; ++k) portUsed[k] = portUsed[k] || p.portUsed[k];
      for (const GraphLine& line : p.graphLines) applyGraphLine(graphs, line);
    }
    return true;
  }

  // Pass two: the rows, written to stdout in the file's order.
  void secondPass(const RowWriter& prototype) {
    std::array<GraphRecord, kGraphCount> graphs{};
    int32_t series = 0;
    for (std::size_t first = 0; first < pieces_.size(); first += workers_.size()) {
      const std::size_t count = std::min(workers_.size(), pieces_.size() - first);
      for (std::size_t i = 0; i < count; ++i) {
        Worker& w = *workers_[i];
        const Piece& p = pieces_[first + i];
        w.graphs = graphs;
        w.series = series;
        for (const GraphLine& line : p.graphLines) applyGraphLine(graphs, line);
        series += p.series;
      }
      crew_.run([&](int i) {
        if (static_cast<std::size_t>(i) >= count) return;
        Worker& w = *workers_[static_cast<std::size_t>(i)];
        const Piece& p = pieces_[first + static_cast<std::size_t>(i)];
        w.used = 0;
        if (p.start >= p.end) return;
        RowWriter rows = prototype;
        w.reader.setSampleValues(true);
        w.reader.restart(p.start);
        readLines(
            w.reader, p.end, w.graphs, w.series,
            [&](const SampleLine& line) {
              if (w.text.size() - w.used < RowWriter::kRoom)
                w.text.resize(w.text.size() * 2 + RowWriter::kRoom);
              if (char* end = rows.put(w.text.data() + w.used, line, w.graphs, w.series))
                w.used = static_cast<std::size_t>(end - w.text.data());
            },
            [](const GraphLine&) {});
      });
      for (std::size_t i = 0; i < count; ++i)
        std::fwrite(workers_[i]->text.data(), 1, workers_[i]->used, stdout);
    }
    std::fflush(stdout);
  }

 private:
  struct Piece {
    int64_t start = 0, end = kNoLine;
    LinesEnd stop = LinesEnd::Boundary;
    int32_t series = 0;  // the series lines in it
    std::vector<GraphLine> graphLines;
    std::array<bool, kPortCount> portUsed{};
  };
  struct Worker {
    explicit Worker(platform::File& file) : view(file) {}
    platform::FileView view;
    RecordingReader reader;
    std::array<GraphRecord, kGraphCount> graphs{};  // at the start of its piece, then on
    int32_t series = 0;
    std::vector<char> text;
    std::size_t used = 0;
  };

  platform::File& file_;
  Crew crew_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<Piece> pieces_;
};

// Pieces on `threads` (0: one a core) for a file that can be read at offsets and is long enough
// to pay; null otherwise.
std::unique_ptr<CsvPieces> piecesFor(platform::File& file, Language numbers, int threads) {
  threads = crewSize(threads);
  char byte = 0;
  if (threads < 2 || !file.readsAt() || file.readAt(&byte, 1, 4 * CsvPieces::kPieceBytes) != 1)
    return nullptr;
  try {
    return std::make_unique<CsvPieces>(file, numbers, threads);
  } catch (const std::system_error&) {
    return nullptr;  // no threads to be had: the plain way
  }
}

constexpr OptionSpec kOptions[] = {
    {"lang", Value::Required, "The language of the numbers and the separator (default: en).",
     "de|en"},
    {"input-lang", Value::Required,
     "The decimal separator the file is read with (default: the one it shows).", "de|en"},
    {"sep", Value::Required, "The column separator (default: ',' in English, ';' in German).", "C"},
    {"time", Value::Required,
     "The time stamps: the recorded local time (default), ISO 8601 with the UTC offset, or "
     "seconds since 1970.",
     "local|iso|epoch"},
    {"crlf", Value::None, "Ends the lines with CR LF, as spreadsheet programs on Windows do."},
    {"bom", Value::None, "Begins the table with a UTF-8 byte order mark."},
    {"threads", Value::Required, "Threads for a long file, 1 to 16 (default: one a core).", "N"},
};

int runCsv(const CommandArgs& args) {
  std::optional<Language> given;
  std::optional<Language> inputLang;
  std::optional<char> separator;
  TimeForm timeForm = TimeForm::Local;
  bool crlf = false, bom = false;
  int threads = 0;  // one a core
  for (const GivenOption& o : args.options) {
    const std::string v = o.value.value_or("");
    std::optional<int64_t> n;
    if (o.name == "lang" || o.name == "input-lang") {
      std::optional<Language>& lang = o.name == "lang" ? given : inputLang;
      lang = languageOf(v);
      if (!lang) return badArgument(kUsage, badValue(o, "de or en"));
    } else if (o.name == "sep") {
      if (separator) return badArgument(kUsage, "--sep is given twice");
      if (v.size() != 1) return badArgument(kUsage, badValue(o, "one character"));
      separator = v[0];
    } else if (o.name == "time") {
      const std::optional<TimeForm> form = timeFormOf(v);
      if (!form) return badArgument(kUsage, badValue(o, "local, iso or epoch"));
      timeForm = *form;
    } else if (o.name == "crlf" || o.name == "bom") {
      (o.name == "crlf" ? crlf : bom) = true;
    } else if (o.name == "threads") {
      n = parseInteger(v, 1, kMostCrew);
      if (!n || v[0] == '+')
        return badArgument(kUsage, badValue(o, "1 to " + std::to_string(kMostCrew)));
      threads = static_cast<int>(*n);
    }
  }
  if (args.operands.empty()) return badArgument(kUsage, "FILE is needed");
  if (args.operands.size() > 1) return badArgument(kUsage, strayArgument(args.operands[1]));
  const Language lang = given.value_or(Language::English);
  const char decimal = lang == Language::German ? ',' : '.';
  const char sep = separator.value_or(lang == Language::German ? ';' : ',');
  // A separator that can occur inside a number or a time stamp would make the cells ambiguous.
  if (sep == decimal || std::isalnum(static_cast<unsigned char>(sep)) ||
      std::strchr("+-.:\"\r\n", sep) != nullptr) {
    return badArgument(kUsage, std::string("--sep \"") + sep +
                                   "\" can stand inside a number or a time; take another one");
  }
  const std::string file = inputPath("csv", args.operands[0]);
  if (file.empty()) return 1;
  const std::string* const path = &file;

  const Language numbers = fileNumberLanguage(*path, inputLang, "--input-lang");
  const std::unique_ptr<platform::File> opened = openRecording(*path, lang);
  if (!opened) return 1;
  RecordingReader reader;
  reader.attach(opened.get());
  reader.setLanguage(numbers);

  // Pass 1: the ports with values and the graphs the file defines.
  std::array<bool, kPortCount> portUsed{};
  std::array<GraphRecord, kGraphCount> graphs{};
  int32_t series = 0;
  std::unique_ptr<CsvPieces> pieces = piecesFor(*opened, numbers, threads);
  if (pieces && !pieces->firstPass(portUsed, graphs)) {
    pieces.reset();
    portUsed = {};
    graphs = {};
  }
  if (!pieces) {
    reader.setSampleValues(false);  // the values themselves are needed only for the rows
    readRecording(reader, graphs, series, [&](const SampleLine& line) {
      for (int p = 0; p < kPortCount; ++p) portUsed[p] = portUsed[p] || line.valid[p];
    });
    reader.setSampleValues(true);
  }
  const std::array<GraphRecord, kGraphCount> defined = graphs;

  std::string header = "time" + std::string(1, sep) + "series";
  for (int p = 0; p < kPortCount; ++p) {
    if (portUsed[p]) header += sep + std::string("p") + std::to_string(p + 1);
  }
  for (int g = 0; g < kGraphCount; ++g) {
    if (defined[g].slotFree) continue;
    std::string name = "g" + std::to_string(g + 1);
    if (defined[g].unitText[0] != '\0')
      name += " (" + utf8FromWindows1252(defined[g].unitText) + ")";
    header += sep + cell(name, sep);
  }
  std::printf("%s%s%s", bom ? "\xEF\xBB\xBF" : "", header.c_str(), crlf ? "\r\n" : "\n");

  // Pass 2: the rows, with the graph definitions in force at each line.
  RowWriter rows;
  rows.times = TimeText(timeForm);
  rows.crlf = crlf;
  rows.portUsed = portUsed;
  rows.defined = defined;
  rows.sep = sep;
  rows.lang = lang;
  // Pass 1 met the numbers too: the rows' pass alone is counted.
  const auto cut = [&] {
    return reader.otherSeparatorNumbers() + (pieces ? pieces->otherSeparatorNumbers() : 0);
  };
  const int64_t cutBefore = cut();
  if (pieces) {
    std::fflush(stdout);
    pieces->secondPass(rows);
  } else {
    graphs = std::array<GraphRecord, kGraphCount>{};
    series = 0;
    OutputBlock out;
    readRecording(reader, graphs, series, [&](const SampleLine& line) {
      if (char* end = rows.put(out.room(RowWriter::kRoom), line, graphs, series)) out.commit(end);
    });
  }
  std::fflush(stdout);
  // With a language given, the file's separator was not asked for (a mismatch is warned of).
  if (!inputLang) reportMixedSeparators(*path, numbers, cut() - cutBefore, lang);
  return 0;
}

const CommandRegistrar kRegistrar(
    {"csv", kUsage, runCsv, "Turns a recording into a spreadsheet table ('-': standard input).",
     kOptions});

}  // namespace
}  // namespace vq::tool
