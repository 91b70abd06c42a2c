#include "core/SampleLineText.h"

#include <cstring>

#include "platform/NumberText.h"

namespace vq {

void unitField(const char* unit, std::size_t limit, char out[5]) {
  const std::size_t n = strnlen(unit, limit < 4 ? limit : 4);
  bool blank = true;
  for (std::size_t i = 0; i < n; ++i) blank = blank && unit[i] == ' ';
  if (blank) {
    std::memcpy(out, "?", 2);
    return;
  }
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<unsigned char>(unit[i]) < 0x20 ? '?' : unit[i];
  out[n] = '\0';
}

int formatSampleLine(char (&out)[kSampleLineRoom], Language lang, const LocalTime& local,
                     int millis, const Readings& readings) {
  using platform::putInt;
  char* p = out;
  *p++ = 'M';
  *p++ = ' ';
  p = putInt(p, local.month, 2, true);
  *p++ = '/';
  p = putInt(p, local.day, 2, true);
  *p++ = '/';
  p = putInt(p, ((local.year % 100) + 100) % 100, 2, true);
  *p++ = ' ';
  p = putInt(p, local.hour, 2, true);
  *p++ = ':';
  p = putInt(p, local.minute, 2, true);
  *p++ = ':';
  p = putInt(p, local.second, 2, true);
  *p++ = ' ';
  p = putInt(p, millis, 3, false);
  for (int port = 0; port < kPortCount; ++port) {
    const Reading& r = readings[port];
    if (!r.valid) continue;
    char unit[5];
    unitField(r.unitText, sizeof r.unitText - 1, unit);
    *p++ = ' ';
    p = putInt(p, port + 1, 1, false);
    *p++ = ' ';
    p = platform::putExponent(p, static_cast<double>(r.value()), 8, 4, lang);
    *p++ = ' ';
    p = platform::putRight(p, unit, 4);
  }
  *p++ = '\n';
  *p = '\0';
  return static_cast<int>(p - out);
}

}  // namespace vq
