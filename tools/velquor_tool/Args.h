#pragma once
// Number arguments and console texts of the velquor-tool commands. Pure functions, any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Windows1252.h"

namespace vq::tool {

// The whole string as a decimal number in [low, high], with an optional sign; nothing for blanks,
// trailing text, overflow or a value outside the range (strtoll alone would take the first three).
std::optional<long long> parseInteger(const std::string& s, long long low, long long high);

// The whole string as a decimal int32, with an optional sign.
std::optional<int32_t> parseInt32(const std::string& s);

}  // namespace vq::tool
