/*
 * Splices the decimal number between the text before and after the placeholder's two characters.
 */
#include "core/TextPattern.h"

namespace vq {

std::string substituteNumber(const std::string& pattern, int number) {
  const std::size_t at = pattern.find("%d");
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + std::to_string(number) + pattern.substr(at + 2);
}

}  // namespace vq
