#pragma once
// Test parameters that are a Language print as its name (ctest names stay the same from build to
// build instead of showing the enum's bytes).

#include <ostream>

#include "platform/Language.h"

namespace vq {

inline void PrintTo(Language language, std::ostream* os) {
  *os << (language == Language::German ? "German" : "English");
}

}  // namespace vq
