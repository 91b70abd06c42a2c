// velquor-tool stats FILE [--lang de|en] [--input-lang de|en]: the statistics of a recording's
// graphs (count, minimum, maximum, mean, standard deviation, last value) as the program's
// statistics table, over every sample line of the file, with the graph definitions in force at
// each line. One pass through the playback reader; the file is never held whole.

#include <cstdio>
#include <optional>
#include <string>

#include "core/Evaluation.h"
#include "core/RecordingReader.h"
#include "core/RunningStats.h"
#include "tools/velquor_tool/Args.h"
#include "tools/velquor_tool/Command.h"
#include "tools/velquor_tool/FileNumberLanguage.h"

namespace vq::tool {
namespace {

constexpr const char* kUsage = "stats FILE [--lang de|en] [--input-lang de|en]";

constexpr OptionSpec kOptions[] = {
    {"lang", Value::Required, "The language of the numbers (default: en).", "de|en"},
    {"input-lang", Value::Required,
     "The decimal separator the file is read with (default: the one it shows).", "de|en"},
};

// Ends with every graph that a K line of the file defined, in its latest definition.
void readAll(RecordingReader& reader, std::array<GraphRecord, kGraphCount>& graphs,
             GraphStats& stats) {
  reader.restart(0);
  for (;;) {
    const int c = reader.readChar();
    if (c == kEndOfFile) return;
    LineResult r = LineResult::Done;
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
    } else if (c == 'M') {
      SampleLine line;
      r = reader.readSample(line);
      if (r == LineResult::Done) {
        SampleRecord s{};
        s.kind = entry::Sample;
        for (int p = 0; p < kPortCount; ++p) {
          s.portValid[p] = line.valid[p];
          if (line.valid[p]) s.portValue[p] = line.value[p];
        }
        graphValues(graphs, s);
        addSample(stats, s);
      }
    } else if (c == 'Z') {
      GraphicsScreen image;
      r = reader.readScreen(image);
    } else if (!isLineEnd(c)) {
      reader.skipLine();
    }
    if (r == LineResult::End) return;
  }
}

int runStats(const CommandArgs& args) {
  std::optional<Language> given;
  std::optional<Language> inputLang;
  for (const GivenOption& o : args.options) {
    std::optional<Language>& lang = o.name == "lang" ? given : inputLang;
    lang = languageOf(*o.value);
    if (!lang) return badArgument(kUsage, badValue(o, "de or en"));
  }
  if (args.operands.empty()) return badArgument(kUsage, "FILE is needed");
  if (args.operands.size() > 1) return badArgument(kUsage, strayArgument(args.operands[1]));
  const Language lang = given.value_or(Language::English);
  const std::string path = inputPath("stats", args.operands[0]);
  if (path.empty()) return 1;
  const Language numbers = fileNumberLanguage(path, inputLang, "--input-lang");
  const std::unique_ptr<platform::File> opened = openRecording(path, lang);
  if (!opened) return 1;
  RecordingReader reader;
  reader.attach(opened.get());
  reader.setLanguage(numbers);
  std::array<GraphRecord, kGraphCount> graphs{};
  GraphStats stats{};
  readAll(reader, graphs, stats);
  std::fputs(statisticsTable(stats, graphs, lang).c_str(), stdout);
  std::fflush(stdout);
  // With a language given, the file's separator was not asked for (a mismatch is warned of).
  if (!inputLang) reportMixedSeparators(path, numbers, reader.otherSeparatorNumbers(), lang);
  return 0;
}

const CommandRegistrar kRegistrar({"stats", kUsage, runStats,
                                   "Prints the statistics of a recording's graphs ('-': standard "
                                   "input).",
                                   kOptions});

}  // namespace
}  // namespace vq::tool
