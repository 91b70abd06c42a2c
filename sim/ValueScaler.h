#pragma once
// Picks what a meter shows for a value: the digits, the point and the prefix, so that the shown
// magnitude stays below the meter's counts with the finest step the rules allow (the way an
// auto-ranging meter settles). Pure functions; any thread may call them.

#include <cstdint>
#include <optional>
#include <string>

namespace vq {

struct ScaleRules {
  int32_t counts = 2000;            // the shown magnitude stays below this
  int digits = 4;                   // digits of the number field; decimals stay below it
  std::string prefixes = "Mkmun";   // prefix letters the meter can show besides none
  std::optional<char> fixedPrefix;  // a fixed range: 0 for no prefix, else one of M k m u n p
  std::optional<int> fixedDecimals;
  int finestExponent = -6;  // auto ranging goes no finer than a step of 10^this
};

struct ScaledValue {
  bool overload = false;  // the value does not fit any allowed range
  bool negative = false;
  int32_t magnitude = 0;
  int decimals = 0;
  char prefix = 0;
};

ScaledValue scaleValue(double value, const ScaleRules& rules);

// +6 for M, +3 for k or K, -3 m, -6 u, -9 n, -12 p, 0 for anything else.
int prefixExponent(char prefix);

}  // namespace vq
