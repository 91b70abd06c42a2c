#pragma once
// The length modifier of a printf or scanf directive ("hh", "l", "z", ...), shared by the number
// helpers: reading it, and storing an integer through a pointer argument of that length (the
// value's bits narrowed to the target, as the C runtime stores them).

#include <sys/types.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vq::platform::detail {

enum class Length { None, Char, Short, Long, LongLong, LongDouble, IntMax, Size, PtrDiff };

// Reads the modifier at `f` into `length`; returns the position after it.
inline const char* parseLength(const char* f, Length& length) {
  if (f[0] == 'h' && f[1] == 'h') return length = Length::Char, f + 2;
  if (f[0] == 'l' && f[1] == 'l') return length = Length::LongLong, f + 2;
  switch (*f) {
    case 'h':
      length = Length::Short;
      return f + 1;
    case 'l':
      length = Length::Long;
      return f + 1;
    case 'L':
      length = Length::LongDouble;
      return f + 1;
    case 'q':
      length = Length::LongLong;
      return f + 1;
    case 'j':
      length = Length::IntMax;
      return f + 1;
    case 'z':
    case 'Z':
      length = Length::Size;
      return f + 1;
    case 't':
      length = Length::PtrDiff;
      return f + 1;
    default:
      length = Length::None;
      return f;
  }
}

template <bool Signed, class S, class U>
using Pick = std::conditional_t<Signed, S, U>;

template <class T, class V>
void put(va_list* ap, V v) {
  *va_arg(*ap, T*) = static_cast<T>(v);
}

// V is long long for the signed conversions and the count of %n, unsigned long long otherwise.
template <class V>
void storeInteger(Length length, V v, va_list* ap) {
  constexpr bool s = std::is_signed_v<V>;
  switch (length) {
    case Length::Char:
      put<Pick<s, signed char, unsigned char>>(ap, v);
      break;
    case Length::Short:
      put<Pick<s, short, unsigned short>>(ap, v);
      break;
    case Length::Long:
      put<Pick<s, long, unsigned long>>(ap, v);
      break;
    case Length::LongLong:
    case Length::LongDouble:
      put<Pick<s, long long, unsigned long long>>(ap, v);
      break;
    case Length::IntMax:
      put<Pick<s, intmax_t, uintmax_t>>(ap, v);
      break;
    case Length::Size:
      put<Pick<s, ssize_t, std::size_t>>(ap, v);
      break;
    case Length::PtrDiff:
      put<ptrdiff_t>(ap, v);
      break;
    case Length::None:
      put<Pick<s, int, unsigned>>(ap, v);
      break;
  }
}

}  // namespace vq::platform::detail
