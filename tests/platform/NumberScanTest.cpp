/*
 * Checks the scanf-style reader and the strtod-style number parser, mainly by running the C
 * runtime on equivalent input. Integer input goes to both unchanged; for German floating input the
 * point and comma are swapped first, so that one runtime result serves both languages. Return
 * value, stored value and, through a trailing %n, the characters consumed are compared. Fixed
 * tables cover fields at given columns, end of input and text conversions, and one test reads back
 * what formatString wrote.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/NumberFormat.h"

using vq::Language;
using vq::platform::formatString;
using vq::platform::parseDouble;
using vq::platform::scanText;

namespace {

constexpr Language De = Language::German;
constexpr Language En = Language::English;

// Swaps '.' and ',' so that an English input becomes the German input of the same meaning.
std::string swapSeparators(std::string s) {
  // The else matters: two separate tests would turn a point into a comma and straight back. The
  // length stays the same, so counts of consumed characters hold for both forms.
  for (char& c : s) {
    if (c == '.')
      c = ',';
    else if (c == ',')
      c = '.';
  }
  return s;
}

// Covers blanks, a sign or prefix without digits, digits outside the base, and values beyond the
// range of int or of 64 bits. "08" under %i, for example, is octal and stops at the 8.
const char* const kIntegerInputs[] = {"",
                                      "   ",
                                      "-",
                                      "- 5",
                                      "+5",
                                      "0x",
                                      "0x1g",
                                      "08",
                                      "-x",
                                      "99999999999",
                                      "  42abc",
                                      "-2147483649",
                                      "18446744073709551616",
                                      "0777",
                                      "-0x10",
                                      "  \t\n7",
                                      "1,5",
                                      "ff",
                                      "Z"};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Scans one integer (of the conversion's own type) and a count with both scanText and sscanf.
template <typename T>
void expectSameAsCRuntime(const char* input, Language lang, const char* format) {
  // T must have the size the format names, because sscanf stores through the pointer on the
  // format's word alone. Both sides start at 77 and the counts at -1, so a failed conversion that
  // stores something, or a %n reached by one side only, shows up as a difference.
  T ours = static_cast<T>(77), theirs = static_cast<T>(77);
  int oursN = -1, theirsN = -1;
  const int ourResult = scanText(input, lang, format, &ours, &oursN);
  const int theirResult = std::sscanf(input, format, &theirs, &theirsN);
  // Names the format and the input, since the checks run inside nested loops.
  const std::string where = std::string(format) + " on \"" + input + '"';
  EXPECT_EQ(ourResult, theirResult) << where;
  EXPECT_EQ(ours, theirs) << where;
  EXPECT_EQ(oursN, theirsN) << where;
}
#pragma GCC diagnostic pop

// The integer conversions do not depend on the language; glibc's sscanf is the reference for
// return value, stored value and the characters consumed.
TEST(ScanText, IntegerConversionsMatchTheCRuntime) {
  for (const char* input : kIntegerInputs) {
    for (Language lang : {De, En}) {
      // The widths cut within a number: "%3d" takes 999 from "99999999999", and "%2i" takes the
      // octal 07 from "0777". Leading blanks do not count towards the width.
      for (const char* format : {"%d%n", "%i%n", "%3d%n", "%2i%n"}) {
        expectSameAsCRuntime<int>(input, lang, format);
      }
      for (const char* format : {"%x%n", "%o%n", "%u%n", "%1x%n"}) {
        expectSameAsCRuntime<unsigned>(input, lang, format);
      }
      // Each length modifier needs its own target type, so these formats cannot share the loops
      // above.
      expectSameAsCRuntime<signed char>(input, lang, "%hhd%n");
      expectSameAsCRuntime<unsigned short>(input, lang, "%hu%n");
      expectSameAsCRuntime<long long>(input, lang, "%lld%n");
      expectSameAsCRuntime<unsigned long>(input, lang, "%lx%n");
    }
  }
}

// Many of these break off inside a number: a sign, a point or an exponent mark with nothing usable
// behind it. Others overflow or underflow a float, or spell infinity and NaN in part or with extra
// letters.
const char* const kFloatInputs[] = {"",
                                    "  ",
                                    "1",
                                    "-1.5",
                                    "1e",
                                    "1ex",
                                    "100ergs",
                                    "-",
                                    "+",
                                    "1.",
                                    "1.e5",
                                    ".5",
                                    ".",
                                    ".e1",
                                    "inf",
                                    "-Infinity",
                                    "infx",
                                    "nanq",
                                    "1e+",
                                    "1e-x",
                                    "1.5e+0003",
                                    "-0.0",
                                    "3.4e39",
                                    "1e-50",
                                    "2,5",
                                    "123456789012345678901234567890",
                                    "0.1",
                                    " 1.0000e+000",
                                    "-5.0000e-001x",
                                    "1.2.3"};
// An 'l' in the format is what the test goes by to pick a double target; the others store a float.
const char* const kFloatFormats[] = {"%f%n", "%4f%n", "%lf%n", "%2lf%n", "%le%n", "%12e%n", "%g%n"};

// Plain == fails for two NaNs and takes -0.0 for 0.0, so NaN is tested first and the signs are
// compared. The sign of a NaN is ignored.
bool sameFloat(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// English behaves as sscanf in the C locale; German does the same on the input with both
// separators exchanged: the other separator ends a field wherever the C runtime's would.
TEST(ScanText, FloatConversionsMatchTheCRuntimeUnderEitherSeparator) {
  for (const char* format : kFloatFormats) {
    const bool isDouble = std::strchr(format, 'l') != nullptr;
    for (const char* input : kFloatInputs) {
      double theirs = -77.0;
      int theirsN = -1, theirResult;
      if (isDouble) {
        theirResult = std::sscanf(input, format, &theirs, &theirsN);
      } else {
        float f = -77.0f;
        theirResult = std::sscanf(input, format, &f, &theirsN);
        // Widening a float to double is exact, so one comparison further down serves both target
        // types.
        theirs = f;
      }
      for (Language lang : {En, De}) {
        // "2,5" becomes "2.5" for German, where the point ends the field after the 2 just as the
        // comma does in English.
        const std::string text = lang == En ? input : swapSeparators(input);
        double ours = -77.0;
        int oursN = -1, ourResult;
        if (isDouble) {
          ourResult = scanText(text.c_str(), lang, format, &ours, &oursN);
        } else {
          float f = -77.0f;
          ourResult = scanText(text.c_str(), lang, format, &f, &oursN);
          ours = f;
        }
        const std::string where = std::string(format) + " on \"" + text + '"';
        EXPECT_EQ(ourResult, theirResult) << where;
        // Infinity and NaN are among the inputs, so plain equality would not do.
        EXPECT_TRUE(sameFloat(ours, theirs)) << where << ": " << ours << " vs " << theirs;
        EXPECT_EQ(oursN, theirsN) << where;
      }
    }
  }
}

TEST(ScanText, TheOtherSeparatorEndsTheField) {
  struct Case {
    Language lang;
    const char* input;
    float value;
    int consumed;
  };
  // The consumed count includes leading blanks, as in "  1,0" with 5, and the whole exponent, as
  // in "2,5e+0003" with 9.
  const Case cases[] = {{En, "1,5", 1.0f, 1},
                        {De, "1.5", 1.0f, 1},
                        {De, "1,5", 1.5f, 3},
                        {En, "1.5", 1.5f, 3},
                        {De, "-5,0000e-001", -0.5f, 12},
                        {De, "2,5e+0003", 2500.0f, 9},
                        {De, "  1,0", 1.0f, 5}};
  for (const auto& c : cases) {
    float v = -1.0f;
    // %n stores a count but does not add to the return value, which is why 1 is expected below.
    int n = -1;
    EXPECT_EQ(scanText(c.input, c.lang, "%f%n", &v, &n), 1) << c.input;
    EXPECT_EQ(v, c.value) << c.input;
    EXPECT_EQ(n, c.consumed) << c.input;
  }
}

TEST(ScanText, SettingsFieldsAtTheirPositions) {
  // "Daten" as the English example has it; German differs in the zoom factor's separator.
  const char* english = "1E1000  1000   1.0 10    5000  256  768  176  528  409  300    1    1";
  // The point and its two digits stand at index 15 to 17, and the replacement has the same length,
  // so later columns do not move.
  const std::string german = std::string(english).replace(15, 3, "1,0");
  int rate = 0, trace = 0, capacity = 0;
  float zoom = 0.0f;
  // The offset is the field's first column. Five columns from index 7 hold " 1000", and the blank
  // is skipped before the width starts to count.
  EXPECT_EQ(scanText(english + 7, En, "%5d", &rate), 1);
  EXPECT_EQ(rate, 1000);
  EXPECT_EQ(scanText(german.c_str() + 13, De, "%5f", &zoom), 1);
  EXPECT_EQ(zoom, 1.0f);
  // Cleared so that the English read cannot pass on the German result.
  zoom = 0.0f;
  EXPECT_EQ(scanText(english + 13, En, "%5f", &zoom), 1);
  EXPECT_EQ(zoom, 1.0f);
  EXPECT_EQ(scanText(english + 19, En, "%2d", &trace), 1);
  EXPECT_EQ(trace, 10);
  EXPECT_EQ(scanText(english + 22, En, "%7d", &capacity), 1);
  EXPECT_EQ(capacity, 5000);
  // The width stops a field that runs into the next one.
  EXPECT_EQ(scanText("123456", En, "%4d", &rate), 1);
  EXPECT_EQ(rate, 1234);
  // The blank is skipped and four characters, "12,7", are taken; the 5 stays unread.
  EXPECT_EQ(scanText(" 12,75", De, "%4f", &zoom), 1);
  EXPECT_EQ(zoom, 12.7f);
}

TEST(ScanText, GraphCorrectionsInBothLanguages) {
  const char* tail = " 1,0000e+000 -5,0000e-001  2,5000e-003";
  float a = 0, b = 0, c = 0;
  // The + 1 steps over the leading blank. The blanks in the format match any run of blanks, so the
  // two before the third number do no harm.
  EXPECT_EQ(scanText(tail + 1, De, "%12e %12e %12e", &a, &b, &c), 3);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, -0.5f);
  EXPECT_EQ(c, 2.5e-3f);
  // Read under the wrong language the first field stops at the comma and the second cannot start.
  a = b = c = 0;
  // The result counts the fields stored before the failure, and b keeps its zero.
  EXPECT_EQ(scanText(tail + 1, En, "%12e %12e %12e", &a, &b, &c), 1);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 0.0f);

  // What the settings writer stores is read back under the same language.
  for (Language lang : {De, En}) {
    for (double value : {1.0, -0.5, 2.5e-3, -1.2345e-30, 98765.0, 0.0}) {
      const std::string field = formatString(lang, " %12.4e %12.4e %12.4e", value, -value, value);
      // Three times a blank and twelve columns. "-1.2345e-030" fills its twelve exactly, so a
      // negative value does not shift the next field.
      ASSERT_EQ(field.size(), 39u);
      float x = 1, y = 1, z = 1;
      EXPECT_EQ(scanText(field.c_str() + 1, lang, "%12e %12e %12e", &x, &y, &z), 3) << field;
      // The expected value comes from the rounded text, not from the double, because the field
      // holds just four decimals. English is used since strtof expects a point in the C locale.
      const float expected = std::strtof(formatString(En, "%.4e", value).c_str(), nullptr);
      EXPECT_EQ(x, expected) << field;
      EXPECT_EQ(y, -expected) << field;
      EXPECT_EQ(z, expected) << field;
    }
  }
}

TEST(ScanText, ReturnCountsAndEndOfInput) {
  struct Case {
    const char* input;
    const char* format;
    int expected;
  };
  // -1 means the input ended before a first conversion or mismatch; 0 means a character did not
  // fit. "%*d" reads without counting, so "5" under "%*d%d" still gives -1. A format without
  // conversions gives 0 even on empty input.
  const Case cases[] = {{"", "%d", -1},      {"   ", "%d", -1},   {"abc", "%d", 0},
                        {"5", "%d %d", 1},   {"5 6", "%d %d", 2}, {"5", "%*d%d", -1},
                        {"5 6", "%*d%d", 1}, {"", "x%d", -1},     {"y5", "x%d", 0},
                        {"x5", "x%d", 1},    {" %5", "%%%d", 1},  {"", "", 0},
                        {"", " ", 0},        {"5,", "%d,%d", 1},  {"1 2 3", "%d %d", 2}};
  for (const auto& c : cases) {
    int a = 0, b = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
    EXPECT_EQ(scanText(c.input, En, c.format, &a, &b), c.expected) << c.format << " on " << c.input;
    // Runs the same table through the C runtime, so a wrong expectation is caught as well.
    EXPECT_EQ(std::sscanf(c.input, c.format, &a, &b), c.expected) << "reference";
#pragma GCC diagnostic pop
  }
}

TEST(ScanText, StringsAndCharacters) {
  // The fill shows how far a conversion wrote. "%3s" needs room for three characters and a
  // terminator.
  char word[8] = "-------";
  char chars[4] = "---";
  int n = 0;
  EXPECT_EQ(scanText("  abcdef gh", De, "%3s%n", word, &n), 1);
  EXPECT_STREQ(word, "abc");
  // Two skipped blanks and three letters.
  EXPECT_EQ(n, 5);
  // A comma means nothing special to %s. The blank before %c is needed, since %c does not skip
  // blanks by itself.
  EXPECT_EQ(scanText(" 1,5 x", De, "%s %c", word, chars), 2);
  EXPECT_STREQ(word, "1,5");
  EXPECT_EQ(chars[0], 'x');
  EXPECT_EQ(scanText("ab", De, "%3c", chars), 1);  // as glibc: a short last field still counts
  // %c writes no terminator, so the length is given; the third character is the old fill.
  EXPECT_EQ(std::string(chars, 3), "ab-");
  EXPECT_EQ(scanText("   ", De, "%s", word), -1);
  EXPECT_EQ(scanText("ab", De, "%[ab]", word), 0);  // not supported: no conversion
}

TEST(ParseDouble, ReadsTheLanguagesNumbersAsStrtod) {
  struct Case {
    Language lang;
    const char* text;
    double value;
    int used;
  };
  // An exponent without digits is left unread: "1e+" gives 1.0 and uses one character. Where no
  // number starts, the value is 0.0 and nothing is used, not even the sign of "-,". "-infin" stops
  // after "-inf".
  const Case cases[] = {
      {De, "1,5x", 1.5, 3},        {De, "1.5", 1.0, 1},      {En, "1,5", 1.0, 1},
      {En, "  -2.5e3", -2500, 8},  {De, "1e", 1.0, 1},       {De, "1e+", 1.0, 1},
      {De, "abc", 0.0, 0},         {De, "", 0.0, 0},         {De, ",5", 0.5, 2},
      {De, "-,", 0.0, 0},          {En, "inf", INFINITY, 3}, {En, "-infin", -INFINITY, 4},
      {De, "2,5e-0003", 0.0025, 9}};
  for (const auto& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(parseDouble(c.text, c.lang, &end), c.value) << c.text;
    EXPECT_EQ(end - c.text, c.used) << c.text;
    // strtod in the C locale agrees on the English form.
    const std::string english = c.lang == En ? c.text : swapSeparators(c.text);
    // The runtime must agree on value and length, which also checks the table.
    char* theirEnd = nullptr;
    EXPECT_EQ(std::strtod(english.c_str(), &theirEnd), c.value) << c.text;
    EXPECT_EQ(theirEnd - english.c_str(), c.used) << c.text;
  }
  // The end pointer is optional.
  EXPECT_EQ(parseDouble("7", De, nullptr), 7.0);
  // strtod's "nan(chars)"; scanf stops behind "nan" (see the C runtime comparison above).
  const char* nanText = "nan(1)x";
  const char* end = nullptr;
  EXPECT_TRUE(std::isnan(parseDouble(nanText, De, &end)));
  EXPECT_EQ(end - nanText, 6);
  // Without the closing parenthesis only "-nan" belongs to the number, so the end is at the
  // parenthesis.
  EXPECT_TRUE(std::isnan(parseDouble("-nan(", De, &end)));
  EXPECT_EQ(*end, '(');
}

}  // namespace
