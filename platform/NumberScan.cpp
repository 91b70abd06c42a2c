// scanf and strtod under the German or English number locale. The fields are measured here, with
// the language's decimal separator; the digits of a floating field are then converted by the C
// runtime in the "C" locale, so that rounding is exactly that of strtod. Hexadecimal floating
// numbers are not accepted ("0x1p3" reads as 0).

#include <sys/types.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/CLocale.h"
#include "platform/LengthModifier.h"
#include "platform/NumberFormat.h"

namespace vq::platform {
namespace {

using detail::Length;
using detail::parseLength;
using detail::storeInteger;

constexpr std::size_t kNoLimit = SIZE_MAX;

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char separatorOf(Language lang) { return lang == Language::German ? ',' : '.'; }

// Characters of a field that reads at most `limit` of them; 0 at the limit or at the input's end.
// Callers only look one character beyond one they have already seen, so no read passes the NUL.
struct Field {
  const char* s;
  std::size_t limit;
  char at(std::size_t k) const { return k < limit ? s[k] : '\0'; }
};

bool startsWithNoCase(const Field& f, std::size_t from, const char* word) {
  for (std::size_t k = 0; word[k]; ++k) {
    if (std::tolower(static_cast<unsigned char>(f.at(from + k))) != word[k]) return false;
  }
  return true;
}

struct Extent {
  std::size_t valid = 0;     // the longest prefix that is a number (0: none)
  std::size_t consumed = 0;  // what scanf reads: also a dangling exponent mark
};

// strtod and scanf differ in two corners: strtod takes a "nan(chars)" form where scanf stops
// behind "nan", and scanf fails on a started but incomplete "infinity" where strtod reads "inf".
Extent measureFloat(const Field& f, char separator, bool strtodRules = false) {
  std::size_t i = (f.at(0) == '+' || f.at(0) == '-') ? 1 : 0;
  if (startsWithNoCase(f, i, "inf")) {
    i += 3;
    std::size_t k = 0;
    while (k < 5 && std::tolower(static_cast<unsigned char>(f.at(i + k))) == "inity"[k]) ++k;
    if (k == 5) return {i + 5, i + 5};
    if (k == 0 || strtodRules) return {i, i};
    return {0, i + k};
  }
  if (startsWithNoCase(f, i, "nan")) {
    std::size_t n = i + 3;
    if (strtodRules && f.at(n) == '(') {
      std::size_t j = n + 1;
      while (std::isalnum(static_cast<unsigned char>(f.at(j))) || f.at(j) == '_') ++j;
      if (f.at(j) == ')') n = j + 1;
    }
    return {n, n};
  }
  std::size_t digits = 0;
  for (; isDigit(f.at(i)); ++i) ++digits;
  if (f.at(i) == separator) {
    for (++i; isDigit(f.at(i)); ++i) ++digits;
  }
  if (digits == 0) return {0, i};
  Extent e{i, i};
  if (f.at(i) == 'e' || f.at(i) == 'E') {
    std::size_t j = i + 1;
    if (f.at(j) == '+' || f.at(j) == '-') ++j;
    const std::size_t first = j;
    while (isDigit(f.at(j))) ++j;
    if (j > first) e.valid = j;
    e.consumed = j;
  }
  return e;
}

// Converts the first n characters of a measured number.
template <typename F>
F convertFloat(const char* s, std::size_t n, char separator) {
  char local[256];
  std::vector<char> large;
  char* buf = local;
  if (n >= sizeof local) {
    large.resize(n + 1);
    buf = large.data();
  }
  for (std::size_t k = 0; k < n; ++k) buf[k] = s[k] == separator ? '.' : s[k];
  buf[n] = '\0';
  if constexpr (std::is_same_v<F, float>) {
    return strtof_l(buf, nullptr, detail::cLocale());
  } else if constexpr (std::is_same_v<F, double>) {
    return strtod_l(buf, nullptr, detail::cLocale());
  } else {
    return strtold_l(buf, nullptr, detail::cLocale());
  }
}

int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

struct Integer {
  std::size_t consumed = 0;
  bool ok = false;
  long long asSigned = 0;             // strtoll's result
  unsigned long long asUnsigned = 0;  // strtoull's result
};

// base 0 is %i's automatic base.
Integer scanInteger(const Field& f, int base) {
  Integer r;
  std::size_t i = 0;
  bool negative = false;
  if (f.at(0) == '+' || f.at(0) == '-') {
    negative = f.at(0) == '-';
    i = 1;
  }
  bool digits = false;
  if ((base == 0 || base == 16) && f.at(i) == '0' && (f.at(i + 1) == 'x' || f.at(i + 1) == 'X')) {
    base = 16;
    i += 2;
    digits = true;  // "0x" alone reads as 0
  } else if (base == 0) {
    base = f.at(i) == '0' ? 8 : 10;
  }
  unsigned long long magnitude = 0;
  bool overflow = false;
  const auto ubase = static_cast<unsigned long long>(base);
  for (int d; (d = digitValue(f.at(i))) < base; ++i) {
    digits = true;
    const auto ud = static_cast<unsigned long long>(d);
    if (magnitude > (ULLONG_MAX - ud) / ubase) overflow = true;
    magnitude = magnitude * ubase + ud;
  }
  r.consumed = i;
  if (!digits) return r;
  r.ok = true;
  constexpr unsigned long long kMaxMagnitude = static_cast<unsigned long long>(LLONG_MAX);
  if (negative) {
    r.asSigned = (overflow || magnitude > kMaxMagnitude + 1)
                     ? LLONG_MIN
                     : static_cast<long long>(0ULL - magnitude);  // wraps to the negative value
    r.asUnsigned = overflow ? ULLONG_MAX : 0ULL - magnitude;
  } else {
    r.asSigned =
        (overflow || magnitude > kMaxMagnitude) ? LLONG_MAX : static_cast<long long>(magnitude);
    r.asUnsigned = overflow ? ULLONG_MAX : magnitude;
  }
  return r;
}

}  // namespace

int scanTextV(const char* input, Language lang, const char* format, std::va_list args) {
  enum class Failure { None, Matching, Input };
  const char separator = separatorOf(lang);
  va_list ap;
  va_copy(ap, args);
  const char* s = input;
  const char* f = format;
  int assigned = 0;
  Failure failure = Failure::None;

  while (*f && failure == Failure::None) {
    if (isSpace(*f)) {
      while (isSpace(*f)) ++f;
      while (isSpace(*s)) ++s;
      continue;
    }
    if (*f != '%' || f[1] == '%') {
      if (*f == '%') {
        ++f;  // "%%" matches one '%' after optional blanks
        while (isSpace(*s)) ++s;
      }
      if (*s == '\0')
        failure = Failure::Input;
      else if (*s != *f)
        failure = Failure::Matching;
      else
        ++s, ++f;
      continue;
    }
    ++f;
    const bool suppress = *f == '*';
    if (suppress) ++f;
    std::size_t width = 0;
    for (; isDigit(*f); ++f)
      width = width < 100000000 ? width * 10 + static_cast<std::size_t>(*f - '0') : width;
    Length length;
    f = parseLength(f, length);
    const char conversion = *f;
    if (conversion == '\0') {
      failure = Failure::Matching;
      break;
    }
    ++f;
    if (conversion != 'c' && conversion != 'n') {
      while (isSpace(*s)) ++s;
    }
    if (conversion == 'n') {
      if (!suppress) storeInteger(length, static_cast<long long>(s - input), &ap);
      continue;
    }
    if (*s == '\0') {
      failure = Failure::Input;
      break;
    }
    const Field field{s, width > 0 ? width : kNoLimit};

    switch (conversion) {
      case 'c': {
        const std::size_t want = width > 0 ? width : 1;
        std::size_t n = 0;
        while (n < want && s[n]) ++n;
        if (!suppress) std::memcpy(va_arg(ap, char*), s, n);
        s += n;
        break;
      }
      case 's': {
        std::size_t n = 0;
        while (n < field.limit && s[n] && !isSpace(s[n])) ++n;
        if (!suppress) {
          char* out = va_arg(ap, char*);
          std::memcpy(out, s, n);
          out[n] = '\0';
        }
        s += n;
        break;
      }
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const int base = conversion == 'd' || conversion == 'u' ? 10
                         : conversion == 'i'                    ? 0
                         : conversion == 'o'                    ? 8
                                                                : 16;
        const Integer v = scanInteger(field, base);
        s += v.consumed;
        if (!v.ok) {
          failure = Failure::Matching;
          break;
        }
        if (suppress) break;
        if (conversion == 'd' || conversion == 'i')
          storeInteger(length, v.asSigned, &ap);
        else
          storeInteger(length, v.asUnsigned, &ap);
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        const Extent e = measureFloat(field, separator);
        const char* start = s;
        s += e.consumed;
        if (e.valid == 0) {
          failure = Failure::Matching;
          break;
        }
        if (suppress) break;
        if (length == Length::Long)
          *va_arg(ap, double*) = convertFloat<double>(start, e.valid, separator);
        else if (length == Length::LongDouble)
          *va_arg(ap, long double*) = convertFloat<long double>(start, e.valid, separator);
        else
          *va_arg(ap, float*) = convertFloat<float>(start, e.valid, separator);
        break;
      }
      default:  // %[ and %p are not supported
        failure = Failure::Matching;
        break;
    }
    if (failure == Failure::None && !suppress) ++assigned;
  }
  va_end(ap);
  // As glibc: end of input before anything was assigned is EOF, also after suppressed fields.
  return failure == Failure::Input && assigned == 0 ? -1 : assigned;
}

int scanText(const char* input, Language lang, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = scanTextV(input, lang, format, args);
  va_end(args);
  return n;
}

double parseDouble(const char* text, Language lang, const char** end) {
  const char* s = text;
  while (isSpace(*s)) ++s;
  const char separator = separatorOf(lang);
  const Extent e = measureFloat(Field{s, kNoLimit}, separator, true);
  if (e.valid == 0) {
    if (end) *end = text;
    return 0.0;
  }
  if (end) *end = s + e.valid;
  return convertFloat<double>(s, e.valid, separator);
}

}  // namespace vq::platform
