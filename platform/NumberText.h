#pragma once
// Fast forms of the few conversions that the hot output paths use (recording lines, CSV and
// playback listings), each giving exactly the bytes formatText gives for the same directive and
// language: the language's decimal separator and three-digit exponents. They write without a
// terminating NUL and return the end of what they wrote; the caller provides the room
// (kNumberTextRoom plus the field width for one conversion), and they may store scratch bytes in
// that room past the end they return. Thread-safe, allocation-free.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/Language.h"

namespace vq::platform {

// Enough for any one double in the forms below, without the field width's padding.
inline constexpr std::size_t kNumberTextRoom = 40;

// formatText("%*.*e", width, precision, value); precision 0..17.
char* putExponent(char* out, double value, int width, int precision, Language lang);
// formatText("%.*g", precision, value); precision 1..17.
char* putGeneral(char* out, double value, int precision, Language lang);
// formatText("%*d", width, value), or "%0*d" with zeroPad.
char* putInt(char* out, int64_t value, int width, bool zeroPad);
// formatText("%*s", width, text): right-aligned in width.
char* putRight(char* out, std::string_view text, int width);

}  // namespace vq::platform
