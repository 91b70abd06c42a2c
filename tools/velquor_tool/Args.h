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
// file (the readers go back and forth in it). Empty with `error` set when stdin cannot be read.
std::string inputPath(const std::string& operand, std::string& error);

}  // namespace vq::tool
