#pragma once
// Number arguments and console texts of the velquor-tool commands. Pure functions, any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Windows1252.h"
#include "platform/Language.h"

namespace vq::tool {

// The whole string as a decimal number in [low, high], with an optional sign; nothing for blanks,
// trailing text, overflow or a value outside the range (strtoll alone would take the first three).
std::optional<long long> parseInteger(const std::string& s, long long low, long long high);

// The whole string as a decimal int32, with an optional sign.
std::optional<int32_t> parseInt32(const std::string& s);

// "de" or "en"; nothing for anything else.
std::optional<Language> languageOf(const std::string& s);

// A recording to read: `operand` itself, or for "-" standard input copied into an anonymous
// file (the readers go back and forth in it). Empty, after "velquor-tool COMMAND: why" on
// stderr, when standard input cannot be read.
std::string inputPath(const char* command, const std::string& operand);

// The forms of a row's time in csv and play: "SECONDS MILLIS" (play's default), the recorded
// local time (csv's default), the same with its UTC offset, seconds since 1970 with milliseconds.
enum class TimeForm { Plain, Local, Iso, Epoch };
// "local", "iso" or "epoch"; nothing for anything else.
std::optional<TimeForm> timeFormOf(const std::string& s);

}  // namespace vq::tool
