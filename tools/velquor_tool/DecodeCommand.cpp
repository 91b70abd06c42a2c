// velquor-tool decode TYPE FRAME [--count-range N]: decodes one meter frame and prints the Reading.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/Decoder.h"
#include "core/Tables.h"
#include "tools/velquor_tool/Args.h"
#include "tools/velquor_tool/CEscape.h"
#include "tools/velquor_tool/Command.h"

namespace vq::tool {
namespace {

constexpr const char* kUsage = "decode TYPE FRAME [--count-range N]";

void putLetter(char c) { std::putchar(c == 0 ? '-' : c); }

int runDecode(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::optional<int32_t> countRange;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--count-range") {
      if (countRange || i + 1 == args.size()) return usageError(kUsage);
      countRange = parseInt32(args[++i]);
      if (!countRange) return usageError(kUsage);
    } else if (args[i].rfind("--", 0) == 0) {
      return badArgument(kUsage, refusedArgument(args[i]));
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) return usageError(kUsage);

  const std::optional<int32_t> type = parseInt32(positional[0]);
  if (!type || *type < meter::Metrix35 || *type > meter::Gdm705) return usageError(kUsage);
  const std::optional<std::string> bytes = unescapeC(positional[1]);
  if (!bytes || bytes->size() > static_cast<size_t>(kFrameSize)) return usageError(kUsage);

  Frame frame{};
  std::memcpy(frame.data(), bytes->data(), bytes->size());
  const Reading r = decode(*type, frame, countRange ? *countRange : countRangeOf(*type));

  std::printf("valid=%d mantissa=%d exponent=%d unit=\"", r.valid ? 1 : 0,
              static_cast<int>(r.mantissa), static_cast<int>(r.exponent));
  std::fwrite(r.unitText, 1, std::strlen(r.unitText), stdout);
  std::fputs("\" unitLetter=", stdout);
  putLetter(r.unitLetter);
  std::fputs(" mode=", stdout);
  putLetter(r.modeLetter);
  std::printf(" value=%g\n", static_cast<double>(r.value()));
  return std::fflush(stdout) == 0 ? 0 : 1;
}

const CommandRegistrar registrar({"decode", kUsage, runDecode,
                                  "Decodes one meter frame and prints the reading."});

}  // namespace
}  // namespace vq::tool
