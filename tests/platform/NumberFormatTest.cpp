/*
 * Checks the printf-style formatter and the double-to-integer conversion against fixed texts and
 * against the C runtime. Many checks go through fmt, which formats into a local buffer and
 * compares the returned length with the text; the result is then held against a literal or against
 * what libc gives for the same format. German output differs in the decimal separator, and e-style
 * exponents have at least three digits in both languages, so the runtime is the reference only
 * where no exponent is printed. The truncation and long-output tests call formatText directly,
 * with buffers of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/NumberFormat.h"

using vq::Language;
using vq::platform::formatString;
using vq::platform::formatText;
using vq::platform::ftol;

namespace {

constexpr Language De = Language::German;
constexpr Language En = Language::English;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
// The format is not a literal here and the warnings are off, so the caller must pass arguments of
// the types the directives name. Surplus arguments are ignored.
template <typename... Args>
std::string fmt(Language lang, const char* format, Args... args) {
  char buf[256];
  // The returned length is the full one even when the text is cut, so a result of 256 characters
  // or more fails here. EXPECT rather than ASSERT lets the text still reach the caller's own
  // comparison.
  const int n = formatText(buf, sizeof buf, lang, format, args...);
  EXPECT_EQ(n, static_cast<int>(std::strlen(buf))) << format;
  return buf;
}

template <typename... Args>
std::string libc(const char* format, Args... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}
#pragma GCC diagnostic pop

// Enough for the text of one number, which holds at most one point. Points in a format's literal
// text would be changed too.
std::string withComma(std::string s) {
  for (char& c : s) {
    if (c == '.') c = ',';
  }
  return s;
}

// The expected text includes the padding: "%014.2e" on -1.0 has ten characters of its own, so four
// zeros are added, and they go behind the sign.
struct DoubleCase {
  Language lang;
  const char* format;
  double value;
  const char* expected;
};

// The recording file's and the settings' number forms, and the flags that act on padding.
const DoubleCase kDoubleCases[] = {
    {En, "%12.4e", 1.0, " 1.0000e+000"},
    {En, "%12.4e", -0.5, "-5.0000e-001"},
    {De, "%12.4e", 1.0, " 1,0000e+000"},
    {De, "%12.4e", -0.5, "-5,0000e-001"},
    {De, "%12.4e", 2.5e-3, " 2,5000e-003"},
    {En, "%8.4e", 1234.5, "1.2345e+003"},  // field narrower than the text
    {En, "%.3e", 1e100, "1.000e+100"},
    {En, "%.3e", 1e-300, "1.000e-300"},
    {De, "%e", 0.0, "0,000000e+000"},
    {En, "%E", 123.0, "1.230000E+002"},
    // Width counts the widened exponent.
    {En, "%-14.2e|", 1.0, "1.00e+000     |"},
    {De, "%014.2e", -1.0, "-00001,00e+000"},
    {En, "%+.1e", 0.0, "+0.0e+000"},
    {En, "% .2E", 12345.0, " 1.23E+004"},
    {De, "%+013.3e", 42.0, "+004,200e+001"},
    // Settings and value texts.
    {De, "%5.1f", 1.0, "  1,0"},
    {En, "%5.1f", 1.0, "  1.0"},
    {De, "%f", 3.25, "3,250000"},
    {De, "%#.0f", 2.0, "2,"},
    {De, "%08.3f", -2.5, "-002,500"},
    {En, "%-8.1f|", 9.96, "10.0    |"},
    // %g: both styles, e-style with three exponent digits.
    {En, "%g", 1e-5, "1e-005"},
    {En, "%g", 1e20, "1e+020"},
    {De, "%g", 0.5, "0,5"},
    {De, "%g", 123456789.0, "1,23457e+008"},
    {En, "%G", 1e-10, "1E-010"},
    {De, "%10.3g", 1e6, "    1e+006"},
    {De, "%.10g", 1234.5, "1234,5"},
    {En, "%#g", 1e-300, "1.00000e-300"},
    {De, "%a", 1.5, "0x1,8p+0"},  // hexadecimal exponents stay as they are
    {En, "%010a", 1.0, "0x00001p+0"},
};

TEST(FormatText, FloatingConversionsUseSeparatorAndThreeDigitExponents) {
  for (const auto& c : kDoubleCases) {
    EXPECT_EQ(fmt(c.lang, c.format, c.value), c.expected)
        << (c.lang == De ? "German " : "English ") << c.format << " of " << c.value;
  }
}

// These texts hold neither separator nor exponent, so both languages must equal the runtime. The
// zero flag is among the formats because infinity and NaN are padded with blanks instead.
TEST(FormatText, InfinityAndNanAsTheCRuntime) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const char* f : {"%e", "%8.2f", "%-8.2f|", "%08.2f", "%+g", "%E", "%G", "%012.4e"}) {
    for (double v : {inf, -inf, nan}) {
      EXPECT_EQ(fmt(De, f, v), libc(f, v)) << f << " of " << v;
      EXPECT_EQ(fmt(En, f, v), libc(f, v)) << f << " of " << v;
    }
  }
}

// Where no exponent is involved the English text is exactly the C runtime's and the German one
// differs only in the separator.
TEST(FormatText, FixedFormatsMatchTheCRuntime) {
  const char* formats[] = {"%f",      "%.0f",  "%10.3f", "%-10.3f|", "%+f",  "% f",
                           "%010.2f", "%#.0f", "%F",     "%.12f",    "%3.1f"};
  // -0.0 must keep its sign, 2.5 is a tie under "%.0f", and 1e20 has 21 digits before the
  // separator.
  const double values[] = {0.0, -0.0, 1.0, -1.5, 123456.789, 1e-7, 1e20, 0.05, 2.5, -999.95};
  for (const char* f : formats) {
    for (double v : values) {
      EXPECT_EQ(fmt(En, f, v), libc(f, v)) << f << " of " << v;
      EXPECT_EQ(fmt(De, f, v), withComma(libc(f, v))) << f << " of " << v;
    }
  }
}

TEST(FormatText, NonFloatingConversionsAndLiteralTextUntouched) {
  struct Case {
    const char* format;
    const char* expected;
  };
  // The points in "v1.2" and at the end are literal text and must survive the German setting. As
  // an unsigned 32-bit number -7 is 2^32 - 7, hence fffffff9.
  const Case cases[] = {
      {"v1.2 %d.", "v1.2 -7."},
      {"%5d|%-5d|%05d", "   -7|-7   |-0007"},
      {"%+d %x %X %o %#x", "-7 fffffff9 FFFFFFF9 37777777771 0xfffffff9"},
  };
  for (const auto& c : cases) {
    // Five arguments serve the longest format; the shorter ones leave the rest unused.
    EXPECT_EQ(fmt(De, c.format, -7, -7, -7, -7, -7), c.expected) << c.format;
    EXPECT_EQ(fmt(En, c.format, -7, -7, -7, -7, -7), c.expected) << c.format;
  }
  // Points inside string arguments stay as well, and "%.2s" cuts "1.25" to "1.".
  EXPECT_EQ(fmt(De, "%s=%4s|%-4s|%.2s", "a.b", "1.5", "x", "1.25"), "a.b= 1.5|x   |1.");
  EXPECT_EQ(fmt(De, "%c%c 100%%", 'O', 'K'), "OK 100%");
  // The short forms keep the low bits only: 300 - 256 = 44 and 70000 - 65536 = 4464.
  EXPECT_EQ(fmt(De, "%ld %lld %zu %hhd %hu", -5L, -6LL, std::size_t{7}, 300, 70000),
            "-5 -6 7 44 4464");
  EXPECT_EQ(fmt(De, "%2x", 5), " 5");  // the Z line's byte form
}

TEST(FormatText, MixedLineAsTheRecordingWriterFormsIt) {
  // The final "%s" comes out right only if the integers and doubles before it were each taken from
  // the arguments with their own size.
  EXPECT_EQ(fmt(De, "K %d %d %d %d %1d %1d %1d %1d %1d %1d %12.4e %12.4e %12.4e %s", 1, 1, 256, 256,
                0, 0, 0, 0, 0, 3, 1.0, -0.5, 2.5e-3, "V"),
            "K 1 1 256 256 0 0 0 0 0 3  1,0000e+000 -5,0000e-001  2,5000e-003 V");
  EXPECT_EQ(fmt(En, "M %3d %1d %8.4e %4s", 5, 1, -12.5, "mV"), "M   5 1 -1.2500e+001   mV");
}

TEST(FormatText, StarWidthAndPrecisionFromArguments) {
  // Width comes before precision in the arguments, and both come before the value: "1,50" fills
  // four of eight columns.
  EXPECT_EQ(fmt(De, "%*.*f|", 8, 2, 1.5), "    1,50|");
  EXPECT_EQ(fmt(De, "%*.*e|", -12, 1, 1.0), "1,0e+000    |");  // negative width: left-justified
  EXPECT_EQ(fmt(En, "%.*f|", -3, 1.5), "1.500000|");           // negative precision: none
  EXPECT_EQ(fmt(En, "%*d|%s", 4, 12, "x"), "  12|x");
}

TEST(FormatText, LongDoubleAndCountConversion) {
  EXPECT_EQ(fmt(De, "%Le", 1.0L), "1,000000e+000");
  // Starts at a value "%n" cannot store, so a skipped store shows. The count is taken before the
  // bar, giving 5.
  int count = -1;
  EXPECT_EQ(fmt(De, "%5.1f%n|", 2.0, &count), "  2,0|");
  EXPECT_EQ(count, 5);
}

TEST(FormatText, UnknownDirectiveIsCopied) { EXPECT_EQ(fmt(En, "%d %y %", 3), "3 %y %"); }

// Every buffer size from none to more than enough: the text is cut like snprintf's, always
// terminated, nothing is written past `size`, and the full length is returned.
TEST(FormatText, TruncatesSafelyAtEverySize) {
  // 19 characters, so size 20 is the first that holds the text and its terminator.
  const std::string full = " 1,0000e+000|-12|ab";
  for (std::size_t size = 0; size <= full.size() + 2; ++size) {
    char buf[64];
    // The fill makes a write at or beyond the given size visible in the check below.
    std::memset(buf, '#', sizeof buf);
    const int n = formatText(size == 0 ? nullptr : buf, size, De, "%12.4e|%d|%s", 1.0, -12, "ab");
    EXPECT_EQ(n, static_cast<int>(full.size())) << size;
    for (std::size_t i = size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << size;
    if (size > 0) {
      // One byte of the size goes to the terminator: size 5 leaves " 1,0".
      EXPECT_EQ(std::string(buf), full.substr(0, size - 1)) << size;
    }
  }
}

TEST(FormatText, ConversionsLongerThanTheWorkingBuffer) {
  char big[2048];
  EXPECT_EQ(formatText(big, sizeof big, De, "%.600f", 1.0), 602);
  EXPECT_EQ(std::string(big), "1," + std::string(600, '0'));
  // One digit, the separator, 700 decimals and the five characters of "e+000" make 707.
  EXPECT_EQ(formatText(big, sizeof big, De, "%.700e", 1.0), 1 + 1 + 700 + 5);
  // The "e" stands at index 702, so seven zeros come before it from index 695.
  EXPECT_EQ(std::string(big).substr(695), "0000000e+000");
  // The length counts the whole field although ten bytes take just nine blanks and the terminator;
  // the 5 itself is cut off.
  EXPECT_EQ(formatText(big, 10, En, "%1000d", 5), 1000);
  EXPECT_EQ(std::string(big), std::string(9, ' '));
}

TEST(FormatString, ReturnsTheWholeTextAlsoBeyondItsFirstBuffer) {
  EXPECT_EQ(formatString(De, "%5.1f", 1.0), "  1,0");
  // 400 + 1 + 12 = 413 characters.
  const std::string longText = formatString(De, "%400s|%12.4e", "x", 1.0);
  EXPECT_EQ(longText, std::string(399, ' ') + "x| 1,0000e+000");
}

TEST(Ftol, TruncatesTowardZeroAndMapsTheRestToTheMostNegative) {
  struct Case {
    double value;
    int32_t expected;
  };
  // The limits apply after truncation: 2147483647.9 still fits, while 2147483648.0 does not.
  // -2147483648.9 truncates to INT32_MIN itself, so it gives the same result as the values out of
  // range.
  const Case cases[] = {
      {1.9, 1},
      {-1.9, -1},
      {0.0, 0},
      {2147483647.0, 2147483647},
      {2147483647.9, 2147483647},
      {2147483648.0, INT32_MIN},
      {-2147483648.0, INT32_MIN},
      {-2147483648.9, INT32_MIN},
      {-2147483649.0, INT32_MIN},
      {std::numeric_limits<double>::quiet_NaN(), INT32_MIN},
      {std::numeric_limits<double>::infinity(), INT32_MIN},
      {-std::numeric_limits<double>::infinity(), INT32_MIN},
      {1e300, INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(ftol(c.value), c.expected) << c.value;
}

}  // namespace
