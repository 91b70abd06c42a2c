#pragma once
// Catalogue texts with a "%d" for a number, filled in without handing a catalogue text to printf
// as its format. Any thread.

#include <string>

namespace vq {

// The first "%d" of `pattern` replaced by `number`; a pattern without one is returned as it is.
std::string substituteNumber(const std::string& pattern, int number);

}  // namespace vq
