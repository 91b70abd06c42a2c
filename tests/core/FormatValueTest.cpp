/*
 * Exercises formatValue from outside: a number, a graph's count range, a unit and a language go
 * in, and a padded text with an SI prefix comes out. The helper format() builds a record through
 * graphOf, checks the returned length and hands the text back, so most tests reduce to comparing
 * strings. One table of expected texts serves both languages, with withCommas turning the English
 * entries into German ones. The later tests call formatValue directly where the buffer size or the
 * raw unit bytes matter.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/FormatValue.h"

namespace vq {
namespace {

// Copies at most one byte less than unitText holds, so a longer unit is cut and the last byte
// keeps the record's own start value.
GraphRecord graphOf(int32_t displayCounts, const char* unit) {
  GraphRecord g;
  g.displayCounts = displayCounts;
  std::strncpy(g.unitText, unit, sizeof g.unitText - 1);
  return g;
}

// The '#' fill keeps stale zero bytes from passing as the terminator. The returned count must
// equal strlen, so it excludes the terminating zero.
std::string format(float value, int32_t displayCounts, Language lang, const char* unit = "V") {
  char out[kValueTextSize];
  std::memset(out, '#', sizeof out);
  const int n = formatValue(out, sizeof out, value, graphOf(displayCounts, unit), lang);
  EXPECT_EQ(n, static_cast<int>(std::strlen(out)));
  return out;
}

std::string withCommas(std::string s) {
  for (char& c : s) {
    if (c == '.') c = ',';
  }
  return s;
}

struct Case {
  float value;
  const char* narrow;  // displayCounts 2000
  const char* wide;    // displayCounts 20000
};

// The exponent comes from the power of two above the value, so 9.99 shows like 10 and every
// value from 8 to 63.99 gets the same format.
const Case kCases[] = {
    {0.0f, "   0.00 V ", "   0.000 V "},
    {1.0f, "   1.00 V ", "   1.000 V "},
    {0.999f, "   1.00 V ", "   0.999 V "},
    {9.99f, "   10.0 V ", "    9.99 V "},
    {64.0f, "     64 V ", "    64.0 V "},
    {99.9f, "    100 V ", "    99.9 V "},
    {0.3f, "  0.300 V ", "  0.3000 V "},
    {0.05f, " 0.0500 V ", " 0.05000 V "},
    {0.004f, "   4.00 mV ", "   4.000 mV "},
    {0.0005f, "  0.500 mV ", "  0.5000 mV "},
    {-0.02f, " -0.0200 V ", " -0.02000 V "},
    {1500.0f, "   1.50 KV ", "   1.500 KV "},
    {123456.0f, "    123 KV ", "   123.5 KV "},
    {1e-20f, " 0.0100 aV ", " 0.01000 aV "},
    {2e15f, " 2000.00 TV ", " 2000.000 TV "},
    // One of each prefix, to catch a shifted prefix table.
    {1.5e-18f, "   1.50 aV ", "   1.500 aV "},
    {1.5e-15f, "   1.50 fV ", "   1.500 fV "},
    {1.5e-12f, "   1.50 pV ", "   1.500 pV "},
    {1.5e-9f, "   1.50 nV ", "   1.500 nV "},
    {1.5e-6f, "   1.50 uV ", "   1.500 uV "},
    {1.5e6f, "   1.50 MV ", "   1.500 MV "},
    {2.5e9f, "   2.50 GV ", "   2.500 GV "},
    {7.5e12f, "   7.50 TV ", "   7.500 TV "},
};

TEST(FormatValue, EnglishUsesDecimalPoint) {
  for (const Case& c : kCases) {
    EXPECT_EQ(format(c.value, 2000, Language::English), c.narrow) << c.value;
    EXPECT_EQ(format(c.value, 20000, Language::English), c.wide) << c.value;
  }
}

TEST(FormatValue, GermanUsesDecimalComma) {
  for (const Case& c : kCases) {
    EXPECT_EQ(format(c.value, 2000, Language::German), withCommas(c.narrow)) << c.value;
    EXPECT_EQ(format(c.value, 20000, Language::German), withCommas(c.wide)) << c.value;
  }
  // Written out literally, so the German separator is also checked without withCommas.
  EXPECT_EQ(format(0.004f, 2000, Language::German), "   4,00 mV ");
}

TEST(FormatValue, TenThousandCountsSelectTheWideFormats) {
  EXPECT_EQ(format(1.0f, 9999, Language::English), "   1.00 V ");
  EXPECT_EQ(format(1.0f, 10000, Language::English), "   1.000 V ");
  EXPECT_EQ(format(1.0f, 40000, Language::English), "   1.000 V ");
}

TEST(FormatValue, UnitTextFollowsThePrefix) {
  EXPECT_EQ(format(2200.0f, 2000, Language::English, "OHM"), "   2.20 KOHM ");
  EXPECT_EQ(format(50.0f, 2000, Language::English, "Hz"), "   50.0 Hz ");
  // The literal is split because a hex escape takes in all hex digits that follow: "\xB0C" would
  // read the C as part of the number.
  EXPECT_EQ(format(21.5f, 2000, Language::English,
                   "\xB0"
                   "C"),
            "   21.5 \xB0"
            "C ");
  // With an empty unit both blanks around it remain, hence the two at the end.
  EXPECT_EQ(format(1.0f, 2000, Language::English, ""), "   1.00  ");
}

// Values beyond the prefix range stay on the last prefix instead of running off the table. FLT_MAX
// is about 3.4e38, which in T still has 27 digits before the point, so the length limit is a real
// one.
TEST(FormatValue, ExtremeFloatsStayBelowFortyCharacters) {
  const float extremes[] = {FLT_MAX, -FLT_MAX, FLT_MIN, -FLT_MIN, FLT_TRUE_MIN, -FLT_TRUE_MIN};
  for (float v : extremes) {
    for (int32_t counts : {2000, 20000}) {
      const std::string text = format(v, counts, Language::English, "OHM");
      EXPECT_LT(text.size(), 40u) << v << " " << counts << " \"" << text << "\"";
      const char* prefix = std::fabs(v) > 1.0f ? " TOHM " : " aOHM ";
      // Six characters are a blank, the prefix letter, OHM and the closing blank.
      EXPECT_EQ(text.substr(text.size() - 6), prefix) << text;
    }
  }
}

// The digits' place may hold whatever text stands for NaN or infinity; fixed are only the length
// limit, the closing blank and a unit without a prefix.
TEST(FormatValue, NonFiniteValuesGiveATerminatedText) {
  const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
  for (float v : values) {
    for (int32_t counts : {2000, 20000}) {
      const std::string text = format(v, counts, Language::German);
      EXPECT_LT(text.size(), kValueTextSize);
      EXPECT_EQ(text.back(), ' ');
      EXPECT_NE(text.find(" V "), std::string::npos) << text;
    }
  }
}

TEST(FormatValue, SmallBufferIsNeverOverrun) {
  char out[12];
  std::memset(out, '#', sizeof out);
  // A size of 6 leaves room for five characters and the terminator in out[5], so out[6] must still
  // hold its fill. The result is the 5 characters stored, not the length of the full text.
  const int n = formatValue(out, 6, 0.004f, graphOf(2000, "V"), Language::English);
  EXPECT_EQ(n, 5);
  EXPECT_STREQ(out, "   4.");
  EXPECT_EQ(out[6], '#');
  EXPECT_EQ(formatValue(out, 0, 1.0f, graphOf(2000, "V"), Language::English), 0);
  // Size 0 must not even write a terminator: the blank is left from the call before.
  EXPECT_EQ(out[0], ' ');
}

TEST(FormatValue, UnterminatedUnitTextIsCutToFourBytes) {
  GraphRecord g;
  // Overwrites the whole field, and the fifth letter must not reach the output.
  std::memcpy(g.unitText, "ABCDE", sizeof g.unitText);
  char out[kValueTextSize];
  formatValue(out, sizeof out, 1.0f, g, Language::English);
  EXPECT_STREQ(out, "   1.00 ABCD ");
}

}  // namespace
}  // namespace vq
