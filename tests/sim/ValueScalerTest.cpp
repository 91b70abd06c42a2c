#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "sim/ValueScaler.h"

namespace vq {
namespace {

TEST(ValueScalerTest, PicksTheFinestRangeThatFitsTheCounts) {
  struct Row {
    double value;
    int32_t counts;
    int digits;
    std::optional<char> prefix;
    std::optional<int> decimals;
    bool overload;
    int32_t magnitude;
    int decimalsOut;
    char prefixOut;
  };
  const Row rows[] = {
      // Largest prefix wins among ranges with the same step: 1.234 mV, not 1234 uV.
      {0.001234, 2000, 4, {}, {}, false, 1234, 3, 'm'},
      // 1999 fits 2000 counts, 2000 does not: one decimal less.
      {1.999, 2000, 4, {}, {}, false, 1999, 3, 0},
      {2.0, 2000, 4, {}, {}, false, 200, 2, 0},
      {2.0, 4000, 4, {}, {}, false, 2000, 3, 0},
      {3.99996, 4000, 4, {}, {}, false, 400, 2, 0},  // rounds to 4000 counts: next range
      {19.9994, 20000, 5, {}, {}, false, 19999, 3, 0},
      {-12345.0, 20000, 5, {}, {}, false, 12345, 3, 'k'},
      {1.5e6, 2000, 4, {}, {}, false, 1500, 3, 'M'},
      {0.0, 4000, 4, {}, {}, false, 0, 3, 'm'},
      {5e9, 4000, 4, {}, {}, true, 0, 0, 0},  // beyond M with no decimals
      // A fixed range: the finest decimals that still fit, an overload when none does.
      {1.234, 4000, 4, 'm', {}, false, 1234, 0, 'm'},
      {5.0, 4000, 4, 'm', {}, true, 0, 0, 0},
      {0.5, 2000, 4, char(0), 1, false, 5, 1, 0},
      {250.0, 2000, 4, char(0), 1, true, 0, 0, 0},
      // Nano ranges are reached when a fixed prefix asks for them, whatever the finest step.
      {4.7e-9, 4000, 4, 'n', {}, false, 470, 2, 'n'},
  };
  for (const Row& r : rows) {
    ScaleRules rules;
    rules.counts = r.counts;
    rules.digits = r.digits;
    rules.fixedPrefix = r.prefix;
    rules.fixedDecimals = r.decimals;
    const ScaledValue s = scaleValue(r.value, rules);
    EXPECT_EQ(s.overload, r.overload) << r.value;
    if (r.overload || s.overload) continue;
    EXPECT_EQ(s.magnitude, r.magnitude) << r.value;
    EXPECT_EQ(s.decimals, r.decimalsOut) << r.value;
    EXPECT_EQ(s.prefix, r.prefixOut) << r.value;
    EXPECT_EQ(s.negative, r.value < 0) << r.value;
  }
}

TEST(ValueScalerTest, FinestStepBoundsAutoRanging) {
  ScaleRules rules;
  rules.counts = 4000;
  rules.finestExponent = -3;
  const ScaledValue s = scaleValue(0.0001234, rules);
  EXPECT_FALSE(s.overload);
  EXPECT_EQ(s.magnitude, 0);
  rules.finestExponent = -9;
  const ScaledValue fine = scaleValue(0.0001234, rules);
  EXPECT_EQ(fine.magnitude, 1234);
  EXPECT_EQ(fine.prefix, 'u');
}

TEST(ValueScalerTest, RoundedToZeroIsNotNegativeAndNonFiniteIsOverload) {
  ScaleRules rules;
  rules.finestExponent = -3;
  EXPECT_FALSE(scaleValue(-0.0000001, rules).negative);
  EXPECT_TRUE(scaleValue(std::numeric_limits<double>::infinity(), rules).overload);
  EXPECT_TRUE(scaleValue(std::numeric_limits<double>::quiet_NaN(), rules).overload);
}

}  // namespace
}  // namespace vq
