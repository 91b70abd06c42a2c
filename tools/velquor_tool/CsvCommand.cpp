// velquor-tool csv FILE [--lang de|en] [--sep ;]: a recording as CSV for spreadsheets. One row per
// sample line: the local time stamp (ISO 8601 with milliseconds), the series (counting the U
// lines, so a new series starts at each update-rate change), one column per port and per graph
// that the file uses. Graph values come from the K lines by the arithmetic playback uses; a
// missing value is an empty cell. Numbers are read and written with the language's decimal
// separator; the default column separator is ',' in English and ';' in German. The file is read
// twice (columns, then rows) through the playback reader, never whole.

#include <array>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Evaluation.h"
#include "core/RecordingReader.h"
#include "core/Tables.h"
#include "platform/File.h"
#include "platform/NumberFormat.h"
#include "tools/velquor_tool/Args.h"
#include "tools/velquor_tool/Command.h"

namespace vq::tool {
namespace {

constexpr const char* kUsage = "csv FILE [--lang de|en] [--sep ;]";
constexpr int kRowNoFile = 105;

// What one pass over the file meets; `row` is called for every usable sample line.
template <typename Row>
void readRecording(RecordingReader& reader, std::array<GraphRecord, kGraphCount>& graphs,
                   int32_t& series, Row row) {
  reader.restart(0);
  for (;;) {
    const int c = reader.readChar();
    LineResult r = LineResult::Done;
    if (c == kEndOfFile) return;
    if (c == 'K') {
      GraphLine line;
      r = reader.readGraph(line);
      if (r == LineResult::Done) applyGraphLine(graphs, line);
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
    } else if (c != '\n') {
      reader.skipLine();
    }
    if (r == LineResult::End) return;
  }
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

// Normalised ISO 8601 local time; false when the time cannot be represented.
bool isoTime(const RecordedTime& t, char out[64]) {
  int32_t s = 0;
  if (!recordedSeconds(t, 0, s)) return false;
  const time_t local = s;
  std::tm tm{};
  if (!gmtime_r(&local, &tm)) return false;
  std::snprintf(out, 64, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, t.millis);
  return true;
}

int runCsv(const std::vector<std::string>& args) {
  std::optional<std::string> path;
  Language lang = Language::English;
  std::optional<char> separator;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--lang" && hasValue && (args[i + 1] == "de" || args[i + 1] == "en")) {
      lang = args[++i] == "de" ? Language::German : Language::English;
    } else if (a == "--sep" && hasValue && args[i + 1].size() == 1 && !separator) {
      separator = args[++i][0];
    } else if (!a.empty() && a[0] != '-' && !path) {
      path = a;
    } else {
      return usageError(kUsage);
    }
  }
  const char decimal = lang == Language::German ? ',' : '.';
  const char sep = separator.value_or(lang == Language::German ? ';' : ',');
  // A separator that can occur inside a number or a time stamp would make the cells ambiguous.
  if (!path || sep == decimal || std::isalnum(static_cast<unsigned char>(sep)) ||
      std::strchr("+-.:\"\r\n", sep) != nullptr) {
    return usageError(kUsage);
  }

  Catalogue catalogue;
  catalogue.applyLanguage(lang);
  platform::OpenResult opened = platform::posixFileSystem().openForReading(*path);
  if (!opened.file) {
    std::fprintf(stderr, "%s: %s\n", catalogue.text(kRowNoFile), opened.error.c_str());
    return 1;
  }
  RecordingReader reader;
  reader.attach(opened.file.get());
  reader.setLanguage(lang);

  // Pass 1: the ports with values and the graphs the file defines.
  std::array<bool, kPortCount> portUsed{};
  std::array<GraphRecord, kGraphCount> graphs{};
  int32_t series = 0;
  readRecording(reader, graphs, series, [&](const SampleLine& line) {
    for (int p = 0; p < kPortCount; ++p) portUsed[p] = portUsed[p] || line.valid[p];
  });
  std::array<GraphRecord, kGraphCount> defined = graphs;

  std::string header = "time" + std::string(1, sep) + "series";
  for (int p = 0; p < kPortCount; ++p) {
    if (portUsed[p]) header += sep + std::string("p") + std::to_string(p + 1);
  }
  for (int g = 0; g < kGraphCount; ++g) {
    if (defined[g].slotFree) continue;
    std::string name = "g" + std::to_string(g + 1);
    if (defined[g].unitText[0] != '\0') name += " (" + utf8FromWindows1252(defined[g].unitText) + ")";
    header += sep + cell(name, sep);
  }
  std::printf("%s\n", header.c_str());

  // Pass 2: the rows, with the graph definitions in force at each line.
  graphs = std::array<GraphRecord, kGraphCount>{};
  series = 0;
  readRecording(reader, graphs, series, [&](const SampleLine& line) {
    char time[64];
    if (!isoTime(line.time, time)) return;
    SampleRecord record{};
    record.kind = entry::Sample;
    for (int p = 0; p < kPortCount; ++p) {
      record.portValid[p] = line.valid[p];
      record.portValue[p] = line.value[p];
    }
    graphValues(graphs, record);
    std::string row = std::string(time) + sep + std::to_string(series);
    const auto value = [&](bool valid, float v) {
      row.push_back(sep);
      if (valid) row += platform::formatString(lang, "%.7g", static_cast<double>(v));
    };
    for (int p = 0; p < kPortCount; ++p) {
      if (portUsed[p]) value(record.portValid[p], record.portValue[p]);
    }
    for (int g = 0; g < kGraphCount; ++g) {
      if (!defined[g].slotFree) value(record.graphValid[g], record.graphValue[g]);
    }
    std::printf("%s\n", row.c_str());
  });
  return 0;
}

const CommandRegistrar kRegistrar({"csv", kUsage, runCsv});

}  // namespace
}  // namespace vq::tool
