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

constexpr const char* kUsage = "format VALUE DISPLAYCOUNTS UNIT [--lang de|en]";

// The value is always written with a point, whatever language the text is shown in.
std::optional<float> parseValue(const std::string& s) {
  if (s.empty() || s[0] == ' ' || s[0] == '\t') return std::nullopt;
  const char* end = nullptr;
  const double v = platform::parseDouble(s.c_str(), Language::English, &end);
  if (end == s.c_str() || *end != 0) return std::nullopt;
  return static_cast<float>(v);
}

int runFormat(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::optional<Language> lang;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--lang") {
      if (lang || i + 1 == args.size()) return usageError(kUsage);
      const std::string& l = args[++i];
      if (l == "de") {
        lang = Language::German;
      } else if (l == "en") {
        lang = Language::English;
      } else {
        return usageError(kUsage);
      }
    } else if (args[i].rfind("--", 0) == 0) {
      return badArgument(kUsage, refusedArgument(args[i]));
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 3) return usageError(kUsage);

  const std::optional<float> value = parseValue(positional[0]);
  const std::optional<int32_t> counts = parseInt32(positional[1]);
  const std::string& unit = positional[2];
  if (!value || !counts || unit.size() > 3) return usageError(kUsage);

  GraphRecord graph;
  graph.displayCounts = *counts;
  std::memcpy(graph.unitText, unit.data(), unit.size());

  char text[kValueTextSize];
  formatValue(text, sizeof text, *value, graph, lang.value_or(Language::English));
  std::printf("|%s|\n", text);
  return 0;
}

const CommandRegistrar kRegistrar({"format", kUsage, runFormat,
                                   "Prints a value as the displays show it."});

}  // namespace
}  // namespace vq::tool
