#pragma once
// printf/scanf-style formatting and parsing under the German or English number locale.
//
// We never call setlocale(): it is process-wide and not thread-safe. Instead every call names its
// language. Formatting follows the C runtime the recording files were made with: the decimal
// separator is ',' in German and '.' in English, and every e-format exponent has a sign and three
// digits ("1.0000e+000", "-5,0000e-001"). Parsing stops at the other language's separator, as a
// C runtime under that locale would. The process-wide locale (which Qt sets from the environment)
// has no effect. All functions are thread-safe and allocate nothing unless they return a
// std::string or a single conversion is longer than about 500 characters.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Language.h"

namespace vq::platform {

// Like snprintf: writes at most size bytes including the terminating NUL and returns the length the
// full text would have had. Supports the conversions of C's printf (flags, width, precision, length
// modifiers); only the floating conversions (f F e E g G a A) are affected by the language.
int formatText(char* out, std::size_t size, Language lang, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int formatTextV(char* out, std::size_t size, Language lang, const char* format, std::va_list args);

// Convenience for code outside the hot paths.
std::string formatString(Language lang, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Like sscanf on a NUL-terminated input: returns the number of assigned conversions, or -1 (EOF)
// when the input ends before the first conversion. Supported: %d %i %u %x %ld %lld %hd %hhd,
// %f %e %g %E %G (float*), %lf %le %lg (double*), %s, %c, %[...] is not supported, %% and '*'
// suppression, field widths, whitespace matching, literal characters, %n. A float field accepts the
// language's separator only; the other one ends the field. Fields end where glibc's would (a
// dangling "1e" reads as 1), and overflowing integers are stored as glibc stores them.
int scanText(const char* input, Language lang, const char* format, ...)
    __attribute__((format(scanf, 3, 4)));
int scanTextV(const char* input, Language lang, const char* format, std::va_list args);

// Parses one floating-point number like strtod under the language's locale (decimal and "inf",
// "infinity", "nan"; no hexadecimal form); *end (if given) points behind the last character used,
// or at text when nothing was parsed.
double parseDouble(const char* text, Language lang, const char** end);

// Truncating float-to-int conversion for the views' scale and pixel arithmetic: NaN and values
// outside the 32-bit range give the most negative 32-bit integer, so a wild value is one known
// number and never undefined behaviour.
int32_t ftol(double value);

}  // namespace vq::platform
