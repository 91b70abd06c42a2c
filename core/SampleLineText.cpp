/*
 * Builds a recording's M line in the caller's buffer by moving one write pointer through date,
 * time, milliseconds and ports. The two public overloads differ only in the lambda that turns a
 * port number into an EntryOf, so one template fixes the bytes for both kinds of input. Unit texts
 * go through unitField before they are placed.
 */
#include "core/SampleLineText.h"

#include <cstring>

#include "platform/NumberText.h"

namespace vq {

void unitField(const char* unit, std::size_t limit, char out[5]) {
  // Reading stops after four bytes at most, so a text without a NUL is not overrun and out keeps
  // room for its own.
  const std::size_t n = strnlen(unit, limit < 4 ? limit : 4);
  bool blank = true;
  for (std::size_t i = 0; i < n; ++i) blank = blank && unit[i] == ' ';
  if (blank) {
    std::memcpy(out, "?", 2);
    return;
  }
  // The cast matters where char is signed: a byte such as 0xB0 would be negative there, and so
  // replaced as a control byte.
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<unsigned char>(unit[i]) < 0x20 ? '?' : unit[i];
  out[n] = '\0';
}

namespace {

// `entry(port)` gives a port's {valid, value, unit text}.
template <typename Entry>
int formatLine(char (&out)[kSampleLineRoom], Language lang, const LocalTime& local, int millis,
               Entry entry) {
  using platform::putInt;
  char* p = out;
  *p++ = 'M';
  *p++ = ' ';
  p = putInt(p, local.month, 2, true);
  *p++ = '/';
  p = putInt(p, local.day, 2, true);
  *p++ = '/';
  // The second modulo keeps the field at two digits for a negative year: -5 gives 95.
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
    const auto [valid, value, unitText] = entry(port);
    if (!valid) continue;
    char unit[5];
    unitField(unitText, 4, unit);
    *p++ = ' ';
    p = putInt(p, port + 1, 1, false);
    *p++ = ' ';
    p = platform::putExponent(p, static_cast<double>(value), 8, 4, lang);
    *p++ = ' ';
    p = platform::putRight(p, unit, 4);
  }
  *p++ = '\n';
  *p = '\0';
  return static_cast<int>(p - out);
}

struct EntryOf {
  bool valid;
  float value;
  const char* unitText;
};

}  // namespace

int formatSampleLine(char (&out)[kSampleLineRoom], Language lang, const LocalTime& local,
                     int millis, const Readings& readings) {
  return formatLine(out, lang, local, millis, [&readings](int port) {
    const Reading& r = readings[port];
    // The 0 only fills the field, since formatLine skips invalid ports.
    return EntryOf{r.valid, r.valid ? r.value() : 0.0f, r.unitText};
  });
}

int formatSampleLine(char (&out)[kSampleLineRoom], Language lang, const LocalTime& local,
                     int millis, const LineValues& values) {
  return formatLine(out, lang, local, millis, [&values](int port) {
    const LineValue& v = values[port];
    return EntryOf{v.valid, v.value, v.unitText};
  });
}

}  // namespace vq
