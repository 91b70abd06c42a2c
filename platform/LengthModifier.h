#pragma once
// The length modifier of a printf or scanf directive ("hh", "l", "z", ...), shared by the number
// helpers: reading it, and storing an integer through a pointer argument of that length (the
// value's bits narrowed to the target, as the C runtime stores them).

#include <sys/types.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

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

inline void storeSigned(Length length, long long v, va_list* ap) {
  switch (length) {
    case Length::Char:
      *va_arg(*ap, signed char*) = static_cast<signed char>(v);
      break;
    case Length::Short:
      *va_arg(*ap, short*) = static_cast<short>(v);
      break;
    case Length::Long:
      *va_arg(*ap, long*) = static_cast<long>(v);
      break;
    case Length::LongLong:
    case Length::LongDouble:
      *va_arg(*ap, long long*) = v;
      break;
    case Length::IntMax:
      *va_arg(*ap, intmax_t*) = v;
      break;
    case Length::Size:
      *va_arg(*ap, ssize_t*) = static_cast<ssize_t>(v);
      break;
    case Length::PtrDiff:
      *va_arg(*ap, ptrdiff_t*) = static_cast<ptrdiff_t>(v);
      break;
    case Length::None:
      *va_arg(*ap, int*) = static_cast<int>(v);
      break;
  }
}

inline void storeUnsigned(Length length, unsigned long long v, va_list* ap) {
  switch (length) {
    case Length::Char:
      *va_arg(*ap, unsigned char*) = static_cast<unsigned char>(v);
      break;
    case Length::Short:
      *va_arg(*ap, unsigned short*) = static_cast<unsigned short>(v);
      break;
    case Length::Long:
      *va_arg(*ap, unsigned long*) = static_cast<unsigned long>(v);
      break;
    case Length::LongLong:
    case Length::LongDouble:
      *va_arg(*ap, unsigned long long*) = v;
      break;
    case Length::IntMax:
      *va_arg(*ap, uintmax_t*) = v;
      break;
    case Length::Size:
      *va_arg(*ap, std::size_t*) = static_cast<std::size_t>(v);
      break;
    case Length::PtrDiff:
      *va_arg(*ap, ptrdiff_t*) = static_cast<ptrdiff_t>(v);
      break;
    case Length::None:
      *va_arg(*ap, unsigned*) = static_cast<unsigned>(v);
      break;
  }
}

}  // namespace vq::platform::detail
