// printf under the German or English number locale. Each conversion is formatted on its own with
// the C runtime in the "C" locale; the floating ones are then given the language's separator and
// three-digit exponents before their field width is applied, so that widths count the final text.

#include "platform/NumberFormat.h"

#include <sys/types.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CLocale.h"
#include "platform/LengthModifier.h"

namespace vq::platform {
namespace {

using detail::Length;

struct Conv {
  bool minus = false, plus = false, space = false, hash = false, zero = false, quote = false;
  long width = -1;      // -1: none
  long precision = -1;  // -1: none
  Length length = Length::None;
  char conversion = 0;
};

// Collects output like snprintf: keeps what fits in size - 1 bytes and counts the full length.
class Sink {
 public:
  Sink(char* out, std::size_t size) : out_(out), size_(out ? size : 0) {}

  void put(const char* text, std::size_t n) {
    if (total_ + 1 < size_) {
      const std::size_t room = size_ - 1 - total_;
      std::memcpy(out_ + total_, text, n < room ? n : room);
    }
    total_ += n;
  }
  void fill(char c, std::size_t n) {
    for (std::size_t i = 0; i < n && total_ + i + 1 < size_; ++i) out_[total_ + i] = c;
    total_ += n;
  }
  // Space for the C runtime to write into directly (it terminates within it).
  char* dest() { return total_ < size_ ? out_ + total_ : nullptr; }
  std::size_t room() const { return total_ < size_ ? size_ - total_ : 0; }
  void advance(std::size_t n) { total_ += n; }
  std::size_t total() const { return total_; }

  int finish(bool failed) {
    if (size_ > 0) out_[total_ < size_ ? total_ : size_ - 1] = '\0';
    if (failed || total_ > static_cast<std::size_t>(INT_MAX)) return -1;
    return static_cast<int>(total_);
  }

 private:
  char* out_;
  std::size_t size_;
  std::size_t total_ = 0;
};

// A printf directive for one conversion, optionally without field width and the flags that only
// act on padding (which we then apply ourselves).
void buildDirective(char* buf, std::size_t cap, const Conv& s, bool withPadding) {
  std::size_t n = 0;
  auto add = [&](char c) {
    if (n + 1 < cap) buf[n++] = c;
  };
  add('%');
  if (withPadding && s.minus) add('-');
  if (withPadding && s.zero) add('0');
  if (s.plus) add('+');
  if (s.space) add(' ');
  if (s.hash) add('#');
  if (s.quote) add('\'');
  char num[24];
  if (withPadding && s.width >= 0) {
    std::snprintf(num, sizeof num, "%ld", s.width);
    for (const char* p = num; *p; ++p) add(*p);
  }
  if (s.precision >= 0) {
    std::snprintf(num, sizeof num, ".%ld", s.precision);
    for (const char* p = num; *p; ++p) add(*p);
  }
  switch (s.length) {
    case Length::None:
      break;
    case Length::Char:
      add('h');
      add('h');
      break;
    case Length::Short:
      add('h');
      break;
    case Length::Long:
      add('l');
      break;
    case Length::LongLong:
      add('l');
      add('l');
      break;
    case Length::LongDouble:
      add('L');
      break;
    case Length::IntMax:
      add('j');
      break;
    case Length::Size:
      add('z');
      break;
    case Length::PtrDiff:
      add('t');
      break;
  }
  add(s.conversion);
  buf[n] = '\0';
}

// Formats one non-floating conversion straight into the output. The directive is one we rebuilt
// from the caller's format, never outside text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <typename T>
bool emitDirect(Sink& sink, const char* directive, T value) {
  const int n = std::snprintf(sink.dest(), sink.room(), directive, value);
  if (n < 0) return false;
  sink.advance(static_cast<std::size_t>(n));
  return true;
}

bool emitNoArgument(Sink& sink, const char* directive) {
  const int n = std::snprintf(sink.dest(), sink.room(), directive);
  if (n < 0) return false;
  sink.advance(static_cast<std::size_t>(n));
  return true;
}

template <typename T>
int formatInto(char* buf, std::size_t cap, const char* directive, T value) {
  return std::snprintf(buf, cap, directive, value);
}
#pragma GCC diagnostic pop

// Turns the C runtime's text of one floating conversion into the recording files' form, in place:
// the language's separator and at least three exponent digits. `text` has room for two more bytes.
std::size_t localise(char* text, std::size_t len, Language lang, char conversion) {
  if (lang == Language::German) {
    if (char* dot = static_cast<char*>(std::memchr(text, '.', len))) *dot = ',';
  }
  if (std::strchr("eEgG", conversion) == nullptr) return len;  // 'a' has hex digits and 'p'
  char* e = static_cast<char*>(
      std::memchr(text, conversion == 'e' || conversion == 'g' ? 'e' : 'E', len));
  if (!e || e + 1 >= text + len || (e[1] != '+' && e[1] != '-')) return len;
  char* digits = e + 2;
  const std::size_t count = static_cast<std::size_t>(text + len - digits);
  if (count >= 3) return len;
  const std::size_t missing = 3 - count;
  std::memmove(digits + missing, digits, count + 1);  // with the NUL
  std::memset(digits, '0', missing);
  return len + missing;
}

template <typename F>
bool emitFloat(Sink& sink, const Conv& conv, Language lang, F value) {
  char directive[64];
  buildDirective(directive, sizeof directive, conv, false);

  char local[512];
  std::vector<char> large;  // only for conversions longer than `local`
  char* text = local;
  int n = formatInto(local, sizeof local - 2, directive, value);
  if (n < 0) return false;
  if (static_cast<std::size_t>(n) >= sizeof local - 2) {
    large.resize(static_cast<std::size_t>(n) + 3);
    n = formatInto(large.data(), large.size() - 2, directive, value);
    if (n < 0) return false;
    text = large.data();
  }
  const std::size_t len = localise(text, static_cast<std::size_t>(n), lang, conv.conversion);

  const std::size_t width = conv.width > 0 ? static_cast<std::size_t>(conv.width) : 0;
  const std::size_t pad = width > len ? width - len : 0;
  if (pad == 0) {
    sink.put(text, len);
  } else if (conv.minus) {
    sink.put(text, len);
    sink.fill(' ', pad);
  } else if (conv.zero && std::isfinite(value)) {
    // Zeros go behind the sign and a hexadecimal prefix, as printf puts them.
    std::size_t prefix = (text[0] == '-' || text[0] == '+' || text[0] == ' ') ? 1 : 0;
    if ((conv.conversion == 'a' || conv.conversion == 'A') && len >= prefix + 2 &&
        text[prefix] == '0' && (text[prefix + 1] == 'x' || text[prefix + 1] == 'X')) {
      prefix += 2;
    }
    sink.put(text, prefix);
    sink.fill('0', pad);
    sink.put(text + prefix, len - prefix);
  } else {
    sink.fill(' ', pad);
    sink.put(text, len);
  }
  return true;
}

bool emitInteger(Sink& sink, const Conv& conv, const char* directive, va_list* ap) {
  const bool isSigned = conv.conversion == 'd' || conv.conversion == 'i';
  switch (conv.length) {
    case Length::Long:
      return isSigned ? emitDirect(sink, directive, va_arg(*ap, long))
                      : emitDirect(sink, directive, va_arg(*ap, unsigned long));
    case Length::LongLong:
    case Length::LongDouble:  // "%Ld" is glibc's synonym for "%lld"
      return isSigned ? emitDirect(sink, directive, va_arg(*ap, long long))
                      : emitDirect(sink, directive, va_arg(*ap, unsigned long long));
    case Length::IntMax:
      return isSigned ? emitDirect(sink, directive, va_arg(*ap, intmax_t))
                      : emitDirect(sink, directive, va_arg(*ap, uintmax_t));
    case Length::Size:
      return isSigned ? emitDirect(sink, directive, va_arg(*ap, ssize_t))
                      : emitDirect(sink, directive, va_arg(*ap, std::size_t));
    case Length::PtrDiff:
      return emitDirect(sink, directive, va_arg(*ap, ptrdiff_t));
    default:  // char and short arrive promoted to int; the directive narrows them
      return isSigned ? emitDirect(sink, directive, va_arg(*ap, int))
                      : emitDirect(sink, directive, va_arg(*ap, unsigned int));
  }
}

void storeCount(const Conv& conv, std::size_t count, va_list* ap) {
  detail::storeInteger(conv.length, static_cast<long long>(count), ap);
}

// Reads flags, width, precision and length of the directive behind '%'. Returns the position of
// the conversion character.
const char* parseConv(const char* p, Conv& conv, va_list* ap) {
  for (;; ++p) {
    if (*p == '-')
      conv.minus = true;
    else if (*p == '+')
      conv.plus = true;
    else if (*p == ' ')
      conv.space = true;
    else if (*p == '#')
      conv.hash = true;
    else if (*p == '0')
      conv.zero = true;
    else if (*p == '\'')
      conv.quote = true;
    else
      break;
  }
  if (*p == '*') {
    const long w = va_arg(*ap, int);
    if (w < 0) {
      conv.minus = true;
      conv.width = -w;
    } else {
      conv.width = w;
    }
    ++p;
  } else if (*p >= '0' && *p <= '9') {
    long w = 0;
    for (; *p >= '0' && *p <= '9'; ++p) w = w < INT_MAX ? w * 10 + (*p - '0') : w;
    conv.width = w;
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      const int prec = va_arg(*ap, int);
      conv.precision = prec < 0 ? -1 : prec;
      ++p;
    } else {
      long prec = 0;
      for (; *p >= '0' && *p <= '9'; ++p) prec = prec < INT_MAX ? prec * 10 + (*p - '0') : prec;
      conv.precision = prec;
    }
  }
  return detail::parseLength(p, conv.length);
}

}  // namespace

int formatTextV(char* out, std::size_t size, Language lang, const char* format, std::va_list args) {
  detail::CLocaleScope cLocale;
  Sink sink(out, size);
  va_list ap;
  va_copy(ap, args);
  bool ok = true;

  const char* p = format;
  while (ok && *p) {
    if (*p != '%') {
      const char* next = std::strchr(p, '%');
      const std::size_t n = next ? static_cast<std::size_t>(next - p) : std::strlen(p);
      sink.put(p, n);
      p += n;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      sink.put("%", 1);
      ++p;
      continue;
    }
    Conv conv;
    p = parseConv(p, conv, &ap);
    conv.conversion = *p;
    if (conv.width > INT_MAX || conv.precision > INT_MAX) {
      ok = false;
      break;
    }
    char directive[64];
    buildDirective(directive, sizeof directive, conv, true);
    switch (conv.conversion) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        ok = emitInteger(sink, conv, directive, &ap);
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        ok = conv.length == Length::LongDouble
                 ? emitFloat(sink, conv, lang, va_arg(ap, long double))
                 : emitFloat(sink, conv, lang, va_arg(ap, double));
        break;
      case 'c':
        ok = conv.length == Length::Long ? emitDirect(sink, directive, va_arg(ap, wint_t))
                                         : emitDirect(sink, directive, va_arg(ap, int));
        break;
      case 's':
        ok = conv.length == Length::Long ? emitDirect(sink, directive, va_arg(ap, const wchar_t*))
                                         : emitDirect(sink, directive, va_arg(ap, const char*));
        break;
      case 'p':
        ok = emitDirect(sink, directive, va_arg(ap, void*));
        break;
      case 'm':
        ok = emitNoArgument(sink, directive);
        break;
      case 'n':
        storeCount(conv, sink.total(), &ap);
        break;
      default: {
        // Unknown or unterminated directive: printed as it stands, as glibc does.
        const std::size_t n = static_cast<std::size_t>(p - start) + (*p ? 1 : 0);
        sink.put(start, n);
        p = start + n;
        continue;
      }
    }
    ++p;
  }
  va_end(ap);
  return sink.finish(!ok);
}

int formatText(char* out, std::size_t size, Language lang, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = formatTextV(out, size, lang, format, args);
  va_end(args);
  return n;
}

std::string formatString(Language lang, const char* format, ...) {
  char local[256];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = formatTextV(local, sizeof local, lang, format, args);
  va_end(args);
  std::string result;
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof local) {
    result.assign(local, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    result.resize(static_cast<std::size_t>(n));
    formatTextV(result.data(), result.size() + 1, lang, format, again);
  }
  va_end(again);
  return result;
}

int32_t ftol(double value) {
  // Also false for NaN.
  if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
  return INT32_MIN;
}

}  // namespace vq::platform
