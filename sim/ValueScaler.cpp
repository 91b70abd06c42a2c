/*
 * Tries each allowed pair of prefix and decimal count, and keeps the one with the finest step
 * whose rounded digits stay below the meter's counts.
 */
#include "sim/ValueScaler.h"

#include <cmath>
#include <vector>

namespace vq {

int prefixExponent(char prefix) {
  switch (prefix) {
    case 'M':
      return 6;
    case 'k':
    case 'K':
      return 3;
    case 'm':
      return -3;
    case 'u':
      return -6;
    case 'n':
      return -9;
    case 'p':
      return -12;
    default:
      return 0;
  }
}

ScaledValue scaleValue(double value, const ScaleRules& rules) {
  ScaledValue best;
  best.overload = true;
  // NaN and infinity are reported as overload, as is a value for which no candidate fits.
  if (!std::isfinite(value)) return best;

  std::vector<char> prefixes;
  if (rules.fixedPrefix) {
    prefixes.push_back(*rules.fixedPrefix);
  } else {
    prefixes.push_back(0);
    for (char p : rules.prefixes) prefixes.push_back(p);
  }
  const double magnitude = std::fabs(value);
  int bestStep = 0;
  int bestPrefixExp = 0;
  for (char p : prefixes) {
    const int pexp = prefixExponent(p);
    for (int d = 0; d < rules.digits; ++d) {
      if (rules.fixedDecimals && d != *rules.fixedDecimals) continue;
      const int step = pexp - d;
      if (!rules.fixedPrefix && !rules.fixedDecimals && step < rules.finestExponent) continue;
      const double scaled =
          step <= 0 ? magnitude * std::pow(10.0, -step) : magnitude / std::pow(10.0, step);
      // The half allows for rounding: with 2000 counts, 1999.6 would show as 2000 and is refused.
      if (scaled + 0.5 >= static_cast<double>(rules.counts)) continue;
      // On equal steps the larger prefix wins: with the default rules 1.234 fits as 1.234 and as
      // 1234 m, and the first is kept.
      const bool better =
          best.overload || step < bestStep || (step == bestStep && pexp > bestPrefixExp);
      if (!better) continue;
      best.overload = false;
      best.magnitude = static_cast<int32_t>(std::llround(scaled));
      best.decimals = d;
      best.prefix = p;
      bestStep = step;
      bestPrefixExp = pexp;
    }
  }
  // A small negative value that rounds to zero shows no minus sign.
  best.negative = !best.overload && value < 0 && best.magnitude != 0;
  return best;
}

}  // namespace vq
