/*
 * Turns the raw bytes of a meter frame into a Reading: a decimal mantissa and exponent, a unit, a
 * mode letter and a valid flag. decode() calls the decoder in the meter type's table row, and each
 * decoder reads bytes at fixed positions or, in decodeVc506, after a mode word of varying length.
 * Digits form the mantissa, the decimal point sets the exponent and a prefix letter shifts it. No
 * state is kept between calls. A reading that is not valid can still carry letters.
 */
#include "core/Decoder.h"

#include <cstring>
#include <limits>

namespace vq {
namespace {

// Every frame access goes through here: indices are computed from frame contents in places, and a
// byte beyond the frame reads as NUL, which no decoder accepts as anything.
inline uint8_t at(const Frame& f, int i) {
  return (i >= 0 && i < kFrameSize) ? f[static_cast<size_t>(i)] : uint8_t{0};
}

inline bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

inline bool startsWith(const Frame& f, int pos, const char* word) {
  for (int k = 0; word[k] != 0; ++k) {
    if (at(f, pos + k) != static_cast<uint8_t>(word[k])) return false;
  }
  return true;
}

inline void setUnitChar(Reading& r, uint8_t c) {
  r.unitText[0] = static_cast<char>(c);
  r.unitText[1] = 0;
}

struct Scan {
  bool overload = false;
  int32_t mantissa = 0;
  int32_t exponent = 0;
};

// Fixed-window scan shared by the Metrix and GDM decoders. The windows hold at most six digits,
// so the mantissa cannot overflow.
Scan scanDigits(const Frame& f, int first, int last, int base) {
  Scan s;
  for (int p = first; p <= last; ++p) {
    const uint8_t c = at(f, p);
    if (c == '.') {
      // The exponent is the point's distance from base, the last digit position: with base 8,
      // 12.34 at positions 4 to 8 has its point at 6, giving mantissa 1234 and exponent -2.
      // Without a point it stays 0.
      s.exponent = p - base;
    } else if (c == 'O' || c == 'L') {
      s.overload = true;
      return s;
    } else if (isDigit(c)) {
      s.mantissa = s.mantissa * 10 + (c - '0');
    }
  }
  return s;
}

bool oneOf(const Frame& f, int pos, const char* const* words) {
  for (; *words != nullptr; ++words) {
    if (startsWith(f, pos, *words)) return true;
  }
  return false;
}

}  // namespace

Reading decodeMetrix3(const Frame& f, int32_t countRange) {
  Reading r;
  // Set before any check, so an overloaded or unknown frame still reports its mode letter.
  r.modeLetter = static_cast<char>(f[0]);

  if (f[0] == 'L' && f[1] == 'O') {
    // No digits are read from an LO frame: L, H and M give zero, the full count range and half of
    // it, and no unit letter is set.
    switch (f[5]) {
      case 'L':
        r.valid = true;
        r.mantissa = 0;
        break;
      case 'H':
        r.valid = true;
        r.mantissa = countRange;
        break;
      case 'M':
        r.valid = true;
        r.mantissa = countRange / 2;
        break;
      default:
        break;
    }
    return r;
  }

  static const char* const kUnitAt12[] = {"AC", "DC", "HF", "DI", "CA", nullptr};
  if (oneOf(f, 0, kUnitAt12)) {
    r.unitLetter = static_cast<char>(f[12]);
  } else if (startsWith(f, 0, "FR")) {
    r.unitLetter = 'X';
  } else if (startsWith(f, 0, "OH")) {
    r.unitLetter = static_cast<char>(f[10]);
  } else {
    return r;
  }

  const Scan s = scanDigits(f, 4, 8, 8);
  // On overload the unit letter is already set, but the value stays invalid.
  if (s.overload) return r;
  r.mantissa = f[3] == '-' ? -s.mantissa : s.mantissa;
  r.exponent = s.exponent;

  // Each position is tested by itself and the shifts add to the exponent from the point: 1234 with
  // exponent -2 and K at 9 ends at exponent 1, which is 12340.
  if (f[9] == 'M') r.exponent += 6;
  if (f[9] == 'K') r.exponent += 3;
  if (f[10] == 'K') r.exponent += 3;
  if (f[11] == 'm') r.exponent -= 3;
  if (f[11] == 'u') r.exponent -= 6;
  if (f[11] == 'n') r.exponent -= 9;

  r.valid = true;
  r.unitText[0] = r.unitLetter;
  return r;
}

Reading decodeMetrix45(const Frame& f, int32_t countRange) {
  Reading r;
  r.modeLetter = static_cast<char>(f[0]);
  setUnitChar(r, f[10]);
  r.unitLetter = r.unitText[0];

  // With a blank unit byte, positions 3 and 5 can replace the digits; the test for F comes last
  // and overrides L or H.
  if (f[10] == ' ') {
    if (f[3] == 'R') return r;
    bool special = false;
    if (f[5] == 'L') {
      special = true;
      r.mantissa = 0;
    }
    if (f[5] == 'H') {
      special = true;
      r.mantissa = countRange;
    }
    if (f[3] == 'F') {
      special = true;
      r.mantissa = countRange / 2;
    }
    if (special) {
      r.valid = true;
      // The exponent scales the count range to a small number: a range of 50000 gives 5 for H and
      // 2.5 for F.
      r.exponent = -4;
      return r;
    }
  }

  static const char* const kCodes[] = {"AC", "DC", "HF", "DI", "OH", "CA", "  ", nullptr};
  if (startsWith(f, 0, "FR")) {
    setUnitChar(r, 'X');
    r.unitLetter = 'X';
  } else if (!oneOf(f, 0, kCodes)) {
    return r;
  }

  const Scan s = scanDigits(f, 3, 8, 8);
  if (s.overload) return r;
  r.mantissa = f[2] == '-' ? -s.mantissa : s.mantissa;
  r.exponent = s.exponent;

  switch (f[9]) {
    case 'M':
      r.exponent += 6;
      break;
    case 'k':
      r.exponent += 3;
      break;
    case 'm':
      r.exponent -= 3;
      break;
    case 'u':
      r.exponent -= 6;
      break;
    case 'n':
      r.exponent -= 9;
      break;
    case 'p':
      r.exponent -= 12;
      break;
    default:
      break;
  }
  r.valid = true;
  return r;
}

Reading decodeVc506(const Frame& f) {
  Reading r;
  const int s = f[0] == 0 ? 1 : 0;

  bool frequency = false;
  static const char* const kPlain[] = {"AC", "DC", "CAP", "TEMP", nullptr};
  static const char* const kOverloadable[] = {"DIO", "RES", "IND", "BUZ", nullptr};
  if (startsWith(f, s, "FR")) {
    frequency = true;
  } else if (oneOf(f, s, kOverloadable)) {
    // Returned before any letter is set, so this overload carries neither mode nor unit.
    if (at(f, s + 4) == 'O') return r;
  } else if (!oneOf(f, s, kPlain)) {
    return r;
  }

  r.modeLetter = static_cast<char>(at(f, s));
  // Four is the length when none of the next three bytes is a blank, as in TEMP; DC with a blank
  // after it gives 2.
  int wordLength = 4;
  for (int p = s + 1; p <= s + 3; ++p) {
    if (at(f, p) == ' ') {
      wordLength = p - s;
      break;
    }
  }

  // The meter shows four digits; a longer run of digits is garbage and must not overflow.
  const int start = s + wordLength + 1;
  int64_t mantissa = 0;
  bool minus = false;
  int p = start;
  for (; p < 13; ++p) {
    const uint8_t c = at(f, p);
    if (c == '\r' || c == ' ') break;
    if (c == '.') {
      // This assumes four digits in all: in 12.34 the point is 2 past start, giving 2 - 4 = -2,
      // and in -12.34 it is 3 past, where the extra 1 for the sign gives -2 again.
      r.exponent = p - start - 4 - (minus ? 1 : 0);
    } else if (c == 'O' || c == 'L') {
      r.valid = false;
      break;
    } else if (isDigit(c)) {
      mantissa = mantissa * 10 + (c - '0');
      r.valid = true;
    } else if (c == '-') {
      minus = true;
    }
  }
  if (!r.valid) return r;
  // At most ten digits fit between start and position 13, which int64_t holds but int32_t may not.
  if (mantissa > std::numeric_limits<int32_t>::max()) {
    r.valid = false;
    return r;
  }
  r.mantissa = static_cast<int32_t>(minus ? -mantissa : mantissa);
  // Steps over the separator that ended the number, on to the prefix.
  ++p;

  struct Prefix {
    char letter;
    int32_t shift;
  };
  static constexpr Prefix kPrefixes[] = {{'M', 6},  {'K', 3},  {'k', 3},
                                         {'m', -3}, {'u', -6}, {'n', -9}};
  for (const Prefix& x : kPrefixes) {
    if (at(f, p) == static_cast<uint8_t>(x.letter)) {
      r.exponent += x.shift;
      ++p;
    }
  }

  if (frequency) {
    setUnitChar(r, 'X');
  } else {
    int n = 0;
    for (; n < 4 && p + n < kFrameSize; ++n) {
      const uint8_t c = f[static_cast<size_t>(p + n)];
      if (c < 'A' || c > 'z') break;
      r.unitText[n] = static_cast<char>(c);
    }
    r.unitText[n] = 0;
  }
  r.unitLetter = r.unitText[0];
  return r;
}

Reading decodeGdm705(const Frame& f) {
  Reading r;
  const uint8_t s0 = f[0];
  const uint8_t s1 = f[1];
  if (s0 < 0x40 || s0 > 'R' || s0 == 'N' || s1 < 0x40 || s1 > 'B') return r;

  // All later positions hang on s: the sign at s, digits up to s + 5, then prefix, unit and mode
  // letter. For G these are 14 to 22, otherwise 2 to 10.
  const int s = s0 == 'G' ? 14 : 2;
  const Scan scan = scanDigits(f, s + 1, s + 5, s + 5);
  if (scan.overload) return r;
  r.mantissa = at(f, s) == '-' ? -scan.mantissa : scan.mantissa;
  r.exponent = scan.exponent;

  switch (at(f, s + 6)) {
    case 'M':
      r.exponent += 6;
      break;
    case 'K':
    case 'k':
      r.exponent += 3;
      break;
    case 'm':
      r.exponent -= 3;
      break;
    case 'u':
      r.exponent -= 6;
      break;
    case 'n':
      r.exponent -= 9;
      break;
    default:
      break;
  }
  setUnitChar(r, at(f, s + 7));
  r.unitLetter = r.unitText[0];
  r.modeLetter = static_cast<char>(at(f, s + 8));
  r.valid = true;
  return r;
}

Reading decode(int meterType, const Frame& frame, int32_t countRange) {
  const MeterRow* row = meterRow(meterType);
  return row != nullptr ? row->decode(frame, countRange) : Reading{};
}

}  // namespace vq
