// velquor-tool format VALUE DISPLAYCOUNTS UNIT [--lang de|en]: prints the value text that the
// displays show for a graph, between vertical bars so that its blanks are visible.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/FormatValue.h"
#include "core/Tables.h"
#include "platform/NumberFormat.h"
#include "tools/velquor_tool/Args.h"
#include "tools/velquor_tool/Command.h"

namespace vq::tool {
namespace {

// Shows how a value would look on a display without a meter or a recording: the operands become a
// float and a GraphRecord, and formatValue, which the log command also uses for its progress
// lines, makes the text. Each operand is checked before the record is filled, and the first bad
// one ends the run with badArgument's result.
constexpr const char* kUsage = "format VALUE DISPLAYCOUNTS UNIT [--lang de|en]";

// The value is always written with a point, whatever language the text is shown in.
std::optional<float> parseValue(const std::string& s) {
  // Leading blanks are refused here, whatever the number parser would do with them.
  if (s.empty() || s[0] == ' ' || s[0] == '\t') return std::nullopt;
  const char* end = nullptr;
  const double v = platform::parseDouble(s.c_str(), Language::English, &end);
  // Nothing parsed, or something left over, is an error: "1,5" stops at the comma and is refused
  // rather than taken as 1.
  if (end == s.c_str() || *end != 0) return std::nullopt;
  // Narrowing to float rounds long inputs: 16777217 becomes 16777216.
  return static_cast<float>(v);
}

constexpr OptionSpec kOptions[] = {
    {"lang", Value::Required, "The language of the text (default: en).", "de|en"},
};

int runFormat(const CommandArgs& args) {
  std::optional<Language> lang;
  for (const GivenOption& o : args.options) {
    if (lang) return badArgument(kUsage, "--lang is given twice");
    lang = languageOf(*o.value);
    if (!lang) return badArgument(kUsage, badValue(o, "de or en"));
  }
  const std::vector<std::string>& positional = args.operands;
  if (positional.size() < 3) return badArgument(kUsage, "VALUE, DISPLAYCOUNTS and UNIT are needed");
  if (positional.size() > 3) return badArgument(kUsage, strayArgument(positional[3]));

  const std::optional<float> value = parseValue(positional[0]);
  if (!value)
    return badArgument(kUsage,
                       "VALUE needs a number written with a point, not \"" + positional[0] + "\"");
  const std::optional<int32_t> counts = parseInt32(positional[1]);
  if (!counts)
    return badArgument(kUsage, "DISPLAYCOUNTS needs a whole number, not \"" + positional[1] + "\"");
  const std::string& unit = positional[2];
  // Counts bytes, not characters, to bound the memcpy below: "°C" in UTF-8 is already three.
  if (unit.size() > 3)
    return badArgument(kUsage, "UNIT holds at most three bytes, not \"" + unit + "\"");

  // Only the counts and the unit are set; the other fields keep the record's initial values. The
  // memcpy adds no terminator either.
  GraphRecord graph;
  graph.displayCounts = *counts;
  std::memcpy(graph.unitText, unit.data(), unit.size());

  char text[kValueTextSize];
  formatValue(text, sizeof text, *value, graph, lang.value_or(Language::English));
  std::printf("|%s|\n", text);
  return 0;
}

const CommandRegistrar kRegistrar({"format", kUsage, runFormat,
                                   "Prints a value as the displays show it.", kOptions});

}  // namespace
}  // namespace vq::tool
