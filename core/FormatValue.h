#pragma once
// Value texts with a metric prefix and the graph's unit, e.g. "   4.00 mV ".

#include <cstddef>

#include "core/Tables.h"
#include "platform/Language.h"

namespace vq {

inline constexpr std::size_t kValueTextSize = 48;

// Writes the text into out (at least kValueTextSize bytes) and returns its length. Allocates
// nothing. The unit text is copied as it is (Windows-1252).
int formatValue(char* out, std::size_t size, float value, const GraphRecord& graph, Language lang);

}  // namespace vq
