// The fast conversions must give formatText's bytes exactly: recordings and the CSV and play
// listings are contracts, and the fast paths replaced formatText there.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/NumberFormat.h"
#include "platform/NumberText.h"

namespace vq::platform {
namespace {

// The values are doubles, but many come from a float first, so they have the binary digits a
// widened float has. Both signs of zero, infinity and NaN are listed because their texts take
// separate paths from ordinary digits.
std::vector<double> interestingValues() {
  std::vector<double> v = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           1.405,
                           -12.345,
                           9.99995,   // rounds up into the next decade at four digits
                           9.999995,  // and at seven
                           99999.5,
                           1e-5,
                           1.5e-7,
                           123456789.0,
                           1e100,
                           -1e-100,
                           1e300,
                           5e-324,
                           DBL_MAX,
                           FLT_MAX,
                           -FLT_MAX,
                           FLT_MIN,
                           FLT_TRUE_MIN,
                           0.1f,
                           1e15,
                           2.5,
                           0.125,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN()};
  // Floats as the ring holds them, over every magnitude the meters and graph arithmetic give.
  std::mt19937 random(12345);
  // The generator has a fixed seed, so a failing value turns up again in the next run.
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-40, 40);
  for (int i = 0; i < 20000; ++i) {
    v.push_back(static_cast<float>(mantissa(random) * std::pow(10.0, exponent(random))));
  }
  // Any float at all, subnormals included.
  std::uniform_int_distribution<uint32_t> bits;
  for (int i = 0; i < 20000; ++i) {
    const uint32_t b = bits(random);
    float f;
    // Copying the bits reaches any float pattern, which includes infinities and NaNs with
    // arbitrary payloads.
    std::memcpy(&f, &b, sizeof f);
    v.push_back(f);
  }
  // Around every power of ten, where the digit count changes and rounding carries into it, and
  // integers with one digit more than the precision, where ties occur.
  for (int e = -45; e <= 38; ++e) {
    float f = static_cast<float>(std::pow(10.0, e));
    // Four steps down and then nine values upwards put the power itself in the middle, with four
    // neighbours on either side. Near the smallest subnormal the steps stop at zero.
    for (int step = 0; step < 4; ++step) f = std::nextafter(f, 0.0f);
    for (int step = 0; step < 9; ++step, f = std::nextafter(f, INFINITY)) {
      v.push_back(f);
      v.push_back(-f);
    }
    // These lie at or near a rounding edge: 9.99995 with four decimals becomes either 9.9999 or
    // 1.0000 in the next decade.
    for (double d : {9.5, 9.95, 9.9995, 9.99995, 9.999995, 1.5, 2.5, 1.25, 1.00005}) {
      v.push_back(static_cast<float>(d * std::pow(10.0, e)));
    }
  }
  // Floats hold every integer up to 16777216. At seven digits 16777205 lies exactly between two
  // results.
  for (double d = 16777200; d <= 16777216; ++d) v.push_back(d);
  for (double d = 1234565; d <= 1234575; ++d) v.push_back(d);
  // At five digits 123455 and 123465 are exact ties, and rounding to even takes both to 1.2346.
  for (double d = 123455; d <= 123465; ++d) v.push_back(d);
  return v;
}

TEST(NumberText, ExponentAndGeneralFormsMatchFormatTextInBothLanguages) {
  for (Language lang : {Language::English, Language::German}) {
    for (double v : interestingValues()) {
      // Width 0 means no padding, precision 0 prints no separator, and precision 16 gives 17
      // significant digits.
      for (auto [width, precision] :
           {std::pair{8, 4}, {12, 4}, {0, 4}, {1, 0}, {14, 7}, {0, 2}, {0, 16}}) {
        char expected[128];
        const int n = formatText(expected, sizeof expected, lang, "%*.*e", width, precision, v);
        char got[128];
        char* end = putExponent(got, v, width, precision, lang);
        // The returned end marks the text, so no terminator is needed in got. ASSERT stops at the
        // first mismatch instead of reporting thousands.
        ASSERT_EQ(std::string(expected, n), std::string(got, end))
            << "%" << width << "." << precision << "e of " << v;
      }
      // %g picks its style from the exponent after rounding: 99999.5 at five digits becomes 100000
      // and so prints as 1e+005, not in the fixed form.
      for (int precision : {1, 2, 3, 5, 7, 8, 9, 17}) {
        char expected[128];
        const int n = formatText(expected, sizeof expected, lang, "%.*g", precision, v);
        char got[128];
        char* end = putGeneral(got, v, precision, lang);
        ASSERT_EQ(std::string(expected, n), std::string(got, end))
            << "%." << precision << "g of " << v;
      }
    }
  }
}

TEST(NumberText, IntegersAndTextsMatchFormatText) {
  // INT64_MIN has no positive counterpart in 64 bits, so its digits cannot come from simply
  // negating it.
  const int64_t values[] = {0,    1,    -1,     7,         -7,        42,        999,
                            -999, 1000, 123456, INT32_MAX, INT32_MIN, INT64_MIN, INT64_MAX};
  for (int64_t v : values) {
    // INT64_MIN takes 20 characters, so 25 pads every value here, while small widths must not cut
    // a longer number.
    for (int width : {0, 1, 2, 3, 6, 25}) {
      for (bool zero : {false, true}) {
        char expected[64];
        // Zeros go between sign and digits: -7 at width 3 is "-07", but " -7" with blanks. The
        // cast is there because %lld wants long long, which int64_t need not be.
        const int n = zero ? formatText(expected, sizeof expected, Language::German, "%0*lld",
                                        width, static_cast<long long>(v))
                           : formatText(expected, sizeof expected, Language::German, "%*lld", width,
                                        static_cast<long long>(v));
        char got[64];
        char* end = putInt(got, v, width, zero);
        ASSERT_EQ(std::string(expected, n), std::string(got, end)) << v << " width " << width;
      }
    }
  }
  // The last text is split in two because the C would otherwise be read as another hex digit of
  // the escape.
  for (const char* text : {"", "V", "mV", "KOHM",
                           "\xb0"
                           "C"}) {
    // Width is a minimum counted in bytes: "KOHM" at width 2 stays whole, and the empty text at
    // width 4 gives four blanks.
    for (int width : {0, 2, 4, 6}) {
      char expected[64];
      const int n = formatText(expected, sizeof expected, Language::English, "%*s", width, text);
      char got[64];
      char* end = putRight(got, text, width);
      ASSERT_EQ(std::string(expected, n), std::string(got, end));
    }
  }
}

}  // namespace
}  // namespace vq::platform
