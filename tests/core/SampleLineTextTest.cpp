// The M line formed without printf must be the printf-formed line byte for byte: recordings made
// before and after play back alike.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/SampleLineText.h"
#include "platform/NumberFormat.h"

namespace vq {
namespace {

Reading reading(int32_t mantissa, int32_t exponent, const char* unit) {
  Reading r;
  r.valid = true;
  r.mantissa = mantissa;
  r.exponent = exponent;
  // strnlen caps the copy at four bytes and leaves out the terminator, so "KOHM" fills all four
  // and "V" sets one.
  std::memcpy(r.unitText, unit, strnlen(unit, 4));
  return r;
}

std::string printfLine(Language lang, const LocalTime& t, int millis, const Readings& readings) {
  // The double modulo gives a two-digit year that is never negative: 2026 gives 26, 2000 gives 00
  // and -1 would give 99.
  std::string line =
      platform::formatString(lang, "M %02d/%02d/%02d %02d:%02d:%02d %3d", t.month, t.day,
                             ((t.year % 100) + 100) % 100, t.hour, t.minute, t.second, millis);
  for (int p = 0; p < kPortCount; ++p) {
    const Reading& r = readings[p];
    // A skipped port does not renumber the others: the third case prints ports 2 and 4.
    if (!r.valid) continue;
    char unit[5];
    unitField(r.unitText, 4, unit);
    line +=
        platform::formatString(lang, " %1d %8.4e %4s", p + 1, static_cast<double>(r.value()), unit);
  }
  return line + "\n";
}

TEST(SampleLineText, MatchesThePrintfFormedLine) {
  // The literal for the degree sign is split because C is a hex digit and would otherwise join the
  // \xb0 escape. The units also bring control characters, blanks and the full four letters of
  // KOHM.
  const Readings cases[] = {
      {},  // no valid port: time only
      {reading(-1234, -6, "mV"), reading(15000, -4, "V"), reading(1234, 3, "KOHM"),
       reading(25, 0,
               "\xb0"
               "C")},
      {Reading{}, reading(0, 0, ""), Reading{}, reading(-99999, 30, "  ")},
      {reading(1, -40, "\n"), reading(2147483647, 10, "A\x01"), reading(-2147483647, -10, "Hz"),
       Reading{}},
  };
  const LocalTime times[] = {
      {2026, 12, 18, 14, 43, 56, 5}, {1999, 3, 5, 8, 15, 2, 5}, {2000, 1, 1, 0, 0, 0, 6}};
  for (Language lang : {Language::English, Language::German}) {
    for (const LocalTime& t : times) {
      for (int millis : {0, 7, 250, 999}) {
        for (const Readings& readings : cases) {
          char line[kSampleLineRoom];
          const int n = formatSampleLine(line, lang, t, millis, readings);
          EXPECT_EQ(std::string(line, n), printfLine(lang, t, millis, readings));
          // n counts the characters without the terminator, which must still follow them.
          EXPECT_EQ(line[n], '\0');
        }
      }
    }
  }
}

}  // namespace
}  // namespace vq
