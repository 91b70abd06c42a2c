#include "platform/NumberText.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vq::platform {
namespace {

// The C runtime's text of one e- or g-conversion in the recording files' form: the separator of
// the language and at least three exponent digits. `text` has room for two more bytes.
char* localise(char* text, char* end, Language lang) {
  char* e = nullptr;
  for (char* p = text; p < end; ++p) {
    if (*p == '.') {
      if (lang == Language::German) *p = ',';
    } else if (*p == 'e') {
      e = p;
    }
  }
  if (e == nullptr || end - e < 3 || (e[1] != '+' && e[1] != '-')) return end;  // inf, nan
  char* digits = e + 2;
  const std::ptrdiff_t count = end - digits;
  if (count >= 3) return end;
  const std::ptrdiff_t missing = 3 - count;
  std::memmove(digits + missing, digits, static_cast<std::size_t>(count));
  std::memset(digits, '0', static_cast<std::size_t>(missing));
  return end + missing;
}

char* padded(char* out, const char* text, std::size_t length, int width) {
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  if (w > length) {
    std::memset(out, ' ', w - length);
    out += w - length;
  }
  std::memcpy(out, text, length);
  return out + length;
}

__extension__ typedef unsigned __int128 u128;  // g++ and clang both have it

constexpr u128 pow10(int n) {
  u128 v = 1;
  for (int i = 0; i < n; ++i) v *= 10;
  return v;
}

struct Powers {
  u128 value[39];
  constexpr Powers() : value() {
    for (int i = 0; i < 39; ++i) value[i] = pow10(i);
  }
};
constexpr Powers kPowers;
// 10^0 to 10^19, all that 64 bits hold.
struct DecimalPowers {
  uint64_t value[20];
  constexpr DecimalPowers() : value() {
    uint64_t v = 1;
    for (int i = 0; i < 20; ++i, v *= 10) value[i] = v;
  }
  constexpr uint64_t operator[](std::size_t i) const { return value[i]; }
};
constexpr DecimalPowers kDecimalPowers;
constexpr uint64_t kSmallPowers[] = {1,           10,           100,          1000,      10000,
                                     100000,      1000000,      10000000,     100000000, 1000000000,
                                     10000000000, 100000000000, 1000000000000};
// Powers of ten as doubles, 10^-46 to 10^40, each within a few units in the last place: every
// float's decade lies in that span.
struct Decades {
  static constexpr int kLowest = -46;
  double value[87];
  constexpr Decades() : value() {
    double up = 1;
    for (int i = 0; i <= 40; ++i, up *= 10) value[i - kLowest] = up;
    double down = 1;
    for (int i = 0; i >= kLowest; --i, down /= 10) value[i - kLowest] = down;
  }
  double at(int exponent) const { return value[exponent - kLowest]; }
};
constexpr Decades kDecades;
constexpr u128 kLimit = u128{1} << 126;  // numerator and denominator stay below, so 2 * rest fits

// The values of a measurement, precision at most 8: m * 10^k fits 64 bits and the power of two
// is a shift, so the digits and their rounding take a multiplication and a few integer
// operations, and no jump that the values could mispredict (the decade comes from the table, the
// rounding from flags). False where floatDigits' general way is needed.
[[gnu::always_inline]] inline bool shortFloatDigits(float value, int precision, uint64_t& digits,
                                                    int& exponent) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  if (biased == 0 || biased >= 150) return false;  // subnormal, zero, no fraction, inf, NaN
  const uint64_t m = (bits & 0x7FFFFF) | 0x800000;
  const int e = biased - 150;
  if (e <= -64) return false;
  const int highBit = e + 63 - std::countl_zero(m);
  int x = (highBit * 78913) >> 18;  // floor(log10(value)) or one less
  x += std::fabs(static_cast<double>(value)) >= kDecades.at(x + 1) ? 1 : 0;
  const int k = precision - 1 - x;
  if (k >= 0 && k <= 12) {  // m < 2^24 and 10^12 < 2^40
    const uint64_t num = m * kSmallPowers[k];
    const int shift = -e;
    uint64_t n = num >> shift;
    const uint64_t rest = num & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    n += static_cast<uint64_t>((rest > half) | ((rest == half) & ((n & 1) != 0)));
    if (n >= kSmallPowers[precision - 1] && n <= kSmallPowers[precision]) {
      // A guess a unit off (the table's powers are not all exact) takes the general way.
      if (n == kSmallPowers[precision]) {
        n = kSmallPowers[precision - 1];
        ++x;
      }
      digits = n;
      exponent = x;
      return true;
    }
  }
  return false;
}

// The `precision` significant digits of a float's exact binary value, rounded to nearest with
// ties to even as printf rounds: |value| is about digits * 10^(exponent - precision + 1), with
// digits in [10^(precision-1), 10^precision). False for zero, infinities, NaN and the few
// magnitudes whose exact fraction does not fit in 128 bits; those take the general way.
bool floatDigits(float value, int precision, uint64_t& digits, int& exponent) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  if (biased == 0xFF) return false;
  const uint64_t m = biased == 0 ? (bits & 0x7FFFFF) : ((bits & 0x7FFFFF) | 0x800000);
  const int e = biased == 0 ? -149 : biased - 150;
  if (m == 0) return false;
  if (precision <= 8 && shortFloatDigits(value, precision, digits, exponent)) return true;
  // floor(log10) of the value: from its highest bit, which may give one too low, then one up
  // where the value reaches the next power of ten. The loop below corrects any guess, so the
  // powers need not be exact; a right first guess only spares a second round.
  const int highBit = e + 63 - std::countl_zero(m);
  int x = (highBit * 78913) >> 18;  // floor(highBit * log10(2)), for negative values too
  x += std::fabs(static_cast<double>(value)) >= kDecades.at(x + 1) ? 1 : 0;
  const u128 low = kPowers.value[precision - 1];
  const u128 high = kPowers.value[precision];
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int k = precision - 1 - x;  // digits = value * 10^k
    if (k > 38 || -k > 38) return false;
    u128 num = m, den = 1;
    if (k >= 0) {
      num *= kPowers.value[k];
    } else {
      den = kPowers.value[-k];
    }
    if (e >= 0) {
      if (e > 125 || num >= (kLimit >> e)) return false;
      num <<= e;
    } else {
      if (-e > 125 || den >= (kLimit >> -e)) return false;
      den <<= -e;
    }
    if (num >= kLimit) return false;
    u128 n, rest;
    if (k >= 0 && e < 0 && num >> 64 == 0) {  // the common case: a shift of 64 bits
      const uint64_t small = static_cast<uint64_t>(num);
      n = -e >= 64 ? 0 : small >> -e;
      rest = -e >= 64 ? small : small & ((uint64_t{1} << -e) - 1);
    } else if (k >= 0 && e < 0) {  // a power of two below: a shift
      n = num >> -e;
      rest = num & (den - 1);
    } else if (num >> 64 == 0 && den >> 64 == 0) {
      n = static_cast<uint64_t>(num) / static_cast<uint64_t>(den);
      rest = static_cast<uint64_t>(num) % static_cast<uint64_t>(den);
    } else {
      n = num / den;
      rest = num % den;
    }
    if (n >= high) {
      ++x;
      continue;
    }
    if (n < low) {
      --x;
      continue;
    }
    const u128 twice = rest * 2;
    if (twice > den || (twice == den && (n & 1) != 0)) ++n;
    if (n == high) {
      n = low;
      ++x;
    }
    digits = static_cast<uint64_t>(n);
    exponent = x;
    return true;
  }
  return false;
}

// The digits of `n`, exactly `count` of them (leading zeros kept).
void decimalDigits(uint64_t n, int count, char* out) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
}

char* putExponentDigits(char* out, int exponent) {
  *out++ = exponent < 0 ? '-' : '+';
  const int a = exponent < 0 ? -exponent : exponent;
  *out++ = static_cast<char>('0' + a / 100);
  *out++ = static_cast<char>('0' + a / 10 % 10);
  *out++ = static_cast<char>('0' + a % 10);
  return out;
}

// A value that is exactly a float (as every value of the ring and the readings is).
bool isFloat(double value, float& f) {
  if (!(std::fabs(value) <= FLT_MAX)) return false;  // NaN, infinities, beyond the float range
  f = static_cast<float>(value);
  return static_cast<double>(f) == value;
}

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void store8(char* out, uint64_t word) { std::memcpy(out, &word, sizeof word); }

// The %g text of `precision` (at most 8) digits, each part stored as a fixed eight bytes, which
// the room of a conversion always holds, then counted; no loop and no call per digit. The digits
// stay in a register: storing them and loading them at another offset would stall the load.
char* putShortGeneral(char* out, bool negative, uint64_t digits, int precision, int exponent,
                      char separator) {
  static_assert(std::endian::native == std::endian::little, "a word holds text in memory order");
  const auto n = static_cast<uint32_t>(digits);  // below 10^8
  const uint32_t high = n / 10000, low = n % 10000;
  const auto pair = [](uint32_t i) {
    uint16_t v = 0;
    std::memcpy(&v, kPairs + 2 * i, 2);
    return uint64_t{v};
  };
  // Eight digits with leading zeros, first digit in the lowest byte.
  const uint64_t eight =
      pair(high / 100) | pair(high % 100) << 16 | pair(low / 100) << 32 | pair(low % 100) << 48;
  // The trailing zeros, which %g drops, are the word's leading zero bytes once '0' is taken from
  // each. digits >= 10^(precision-1), so the first digit is never a zero.
  const int used = precision - std::countl_zero(eight ^ 0x3030303030303030ULL) / 8;
  const uint64_t d = precision == 8 ? eight : eight >> (64 - 8 * precision);  // from the first
  *out = '-';
  out += negative ? 1 : 0;
  if (exponent < -4 || exponent >= precision) {
    out[0] = static_cast<char>(d);
    out[1] = separator;
    store8(out + 2, d >> 8);
    out += used > 1 ? used + 1 : 1;
    *out++ = 'e';
    return putExponentDigits(out, exponent);
  }
  if (exponent >= 0 && precision < 8) {
    // The separator goes in after the whole digits, all in the register; it is stored with them
    // and counted only when a fraction follows.
    const int whole = exponent + 1;  // at most precision, so the shift stays below 64
    const uint64_t wholeMask = (uint64_t{1} << (8 * whole)) - 1;
    store8(out, (d & wholeMask) | uint64_t{static_cast<unsigned char>(separator)} << (8 * whole) |
                    (d & ~wholeMask) << 8);
    return out + (used > whole ? used + 1 : whole);
  }
  if (exponent >= 0) {
    const int whole = exponent + 1;
    store8(out, d);
    out += whole;
    if (used <= whole) return out;
    out[0] = separator;
    store8(out + 1, d >> (8 * whole));  // whole < used <= 8
    return out + 1 + (used - whole);
  }
  out[0] = '0';
  out[1] = separator;
  std::memcpy(out + 2, "000", 3);
  out += 2 + (-exponent - 1);
  store8(out, d);
  return out + used;
}

}  // namespace

char* putExponent(char* out, double value, int width, int precision, Language lang) {
  char text[kNumberTextRoom];
  float f = 0;
  uint64_t digits = 0;
  int exponent = 0;
  if (precision >= 0 && precision <= 16 && isFloat(value, f) &&
      floatDigits(f, precision + 1, digits, exponent)) {
    char* p = text;
    if (std::signbit(f)) *p++ = '-';
    char d[20];
    decimalDigits(digits, precision + 1, d);
    *p++ = d[0];
    if (precision > 0) {
      *p++ = lang == Language::German ? ',' : '.';
      std::memcpy(p, d + 1, static_cast<std::size_t>(precision));
      p += precision;
    }
    *p++ = 'e';
    p = putExponentDigits(p, exponent);
    return padded(out, text, static_cast<std::size_t>(p - text), width);
  }
  const auto r =
      std::to_chars(text, text + sizeof text - 2, value, std::chars_format::scientific, precision);
  char* end = localise(text, r.ptr, lang);
  return padded(out, text, static_cast<std::size_t>(end - text), width);
}

char* putGeneral(char* out, double value, int precision, Language lang) {
  float f = 0;
  uint64_t digits = 0;
  int exponent = 0;
  if (precision >= 1 && precision <= 8 && isFloat(value, f) &&
      (shortFloatDigits(f, precision, digits, exponent) ||
       floatDigits(f, precision, digits, exponent))) {
    return putShortGeneral(out, std::signbit(f), digits, precision, exponent,
                           lang == Language::German ? ',' : '.');
  }
  if (precision >= 1 && precision <= 17 && isFloat(value, f) &&
      floatDigits(f, precision, digits, exponent)) {
    const char separator = lang == Language::German ? ',' : '.';
    if (std::signbit(f)) *out++ = '-';
    char d[20];
    decimalDigits(digits, precision, d);
    int used = precision;  // without the trailing zeros, which %g drops
    while (used > 1 && d[used - 1] == '0') --used;
    if (exponent < -4 || exponent >= precision) {
      *out++ = d[0];
      if (used > 1) {
        *out++ = separator;
        std::memcpy(out, d + 1, static_cast<std::size_t>(used - 1));
        out += used - 1;
      }
      *out++ = 'e';
      return putExponentDigits(out, exponent);
    }
    if (exponent >= 0) {
      const int whole = exponent + 1;
      std::memcpy(out, d, static_cast<std::size_t>(whole));
      out += whole;
      if (used > whole) {
        *out++ = separator;
        std::memcpy(out, d + whole, static_cast<std::size_t>(used - whole));
        out += used - whole;
      }
      return out;
    }
    *out++ = '0';
    *out++ = separator;
    std::memset(out, '0', static_cast<std::size_t>(-exponent - 1));
    out += -exponent - 1;
    std::memcpy(out, d, static_cast<std::size_t>(used));
    return out + used;
  }
  char text[kNumberTextRoom];
  const auto r =
      std::to_chars(text, text + sizeof text - 2, value, std::chars_format::general, precision);
  char* end = localise(text, r.ptr, lang);
  std::memcpy(out, text, static_cast<std::size_t>(end - text));
  return out + (end - text);
}

char* putInt(char* out, int64_t value, int width, bool zeroPad) {
  // Negated as unsigned, so that the most negative value does not overflow.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // The digits are written in place from their end: forming them in a buffer and copying that as
  // a block would load bytes just stored in pieces, which stalls.
  std::size_t count = 1;
  while (count < 20 && magnitude >= kDecimalPowers[count]) ++count;
  const std::size_t length = count + (value < 0 ? 1 : 0);
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  const std::size_t pad = w > length ? w - length : 0;
  if (pad > 0 && !zeroPad) {
    std::memset(out, ' ', pad);
    out += pad;
  }
  if (value < 0) *out++ = '-';
  if (pad > 0 && zeroPad) {
    std::memset(out, '0', pad);
    out += pad;
  }
  char* d = out + count;
  while (magnitude >= 100) {  // two digits a step, from a table
    d -= 2;
    std::memcpy(d, kPairs + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    d -= 2;
    std::memcpy(d, kPairs + 2 * magnitude, 2);
  } else {
    *--d = static_cast<char>('0' + magnitude);
  }
  return out + count;
}

char* putRight(char* out, std::string_view text, int width) {
  return padded(out, text.data(), text.size(), width);
}

}  // namespace vq::platform
