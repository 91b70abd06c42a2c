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

// Takes a meter type and an escaped frame text from the command line to the core decoder and
// prints the Reading on one line. runDecode checks the options, the operand count, the type and
// the frame in that order, and the first problem ends it with badArgument's result. The static
// registrar at the end ties runDecode to its usage text and options.
constexpr const char* kUsage = "decode TYPE FRAME [--count-range N]";

void putLetter(char c) { std::putchar(c == 0 ? '-' : c); }

constexpr OptionSpec kOptions[] = {
    {"count-range", Value::Required, "The display counts to decode with (default: the meter's).",
     "N"},
};

int runDecode(const CommandArgs& args) {
  std::optional<int32_t> countRange;
  for (const GivenOption& o : args.options) {
    // A filled countRange doubles as the mark that the option was seen, which works while kOptions
    // has a single entry.
    if (countRange) return badArgument(kUsage, "--count-range is given twice");
    countRange = parseInt32(*o.value);
    if (!countRange) return badArgument(kUsage, badValue(o, "a whole number"));
  }
  const std::vector<std::string>& positional = args.operands;
  if (positional.size() < 2) return badArgument(kUsage, "TYPE and FRAME are needed");
  if (positional.size() > 2) return badArgument(kUsage, strayArgument(positional[2]));

  const std::optional<int32_t> type = parseInt32(positional[0]);
  if (!type || meterRow(*type) == nullptr)
    return badArgument(kUsage,
                       "TYPE needs " + meterCodeRange() + ", not \"" + positional[0] + "\"");
  const std::optional<std::string> bytes = unescapeC(positional[1]);
  if (!bytes)
    return badArgument(kUsage, "FRAME \"" + positional[1] + "\" has a bad escape sequence");
  // The memcpy below has no bound of its own, so a longer text must be refused first.
  if (bytes->size() > static_cast<size_t>(kFrameSize))
    return badArgument(kUsage, "FRAME holds " + std::to_string(bytes->size()) +
                                   " bytes, more than " + std::to_string(kFrameSize));

  // Zero-filled, so a short FRAME is allowed: after three given bytes the rest stay 0.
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
  // Output is buffered, so a failed write may only show at this flush; it gives status 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

const CommandRegistrar registrar({"decode", kUsage, runDecode,
                                  "Decodes one meter frame and prints the reading.", kOptions});

}  // namespace
}  // namespace vq::tool
