// Settings strings and recording lines are outside input, read with scanText and parseDouble under
// either language. Any bytes must be read without passing the terminating NUL; under English the
// result must be sscanf's in the C locale, and under German that of the input with '.' and ','
// exchanged. Formatting a value and reading it back gives the same value.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/NumberFormat.h"

namespace {

using vq::Language;
using vq::platform::formatText;
using vq::platform::parseDouble;
using vq::platform::scanText;

void require(bool ok) {
  if (!ok) __builtin_trap();
}

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Hexadecimal floating numbers are the one form we read differently (as 0 and a stop at 'x').
bool hasHex(const char* s) { return std::strpbrk(s, "xX") != nullptr; }

void compareWithCRuntime(const char* ours, Language lang, const char* theirs) {
  int a1 = -7, a2 = -7, n1 = -1, n2 = -1;
  unsigned u1 = 7, u2 = 7;
  require(scanText(ours, lang, "%5d%n", &a1, &n1) == std::sscanf(theirs, "%5d%n", &a2, &n2));
  require(a1 == a2 && n1 == n2);
  n1 = n2 = -1;
  require(scanText(ours, lang, "%i %x%n", &a1, &u1, &n1) ==
          std::sscanf(theirs, "%i %x%n", &a2, &u2, &n2));
  require(a1 == a2 && u1 == u2 && n1 == n2);
  if (hasHex(theirs)) return;
  float f1[3] = {-7, -7, -7}, f2[3] = {-7, -7, -7};
  n1 = n2 = -1;
  require(scanText(ours, lang, "%12e %12e %12e%n", &f1[0], &f1[1], &f1[2], &n1) ==
          std::sscanf(theirs, "%12e %12e %12e%n", &f2[0], &f2[1], &f2[2], &n2));
  for (int k = 0; k < 3; ++k) require(same(f1[k], f2[k]));
  require(n1 == n2);
  double d1 = -7, d2 = -7;
  n1 = n2 = -1;
  require(scanText(ours, lang, "%lf%n", &d1, &n1) == std::sscanf(theirs, "%lf%n", &d2, &n2));
  require(same(d1, d2) && n1 == n2);
  const char* end = nullptr;
  char* theirEnd = nullptr;
  require(same(parseDouble(ours, lang, &end), std::strtod(theirs, &theirEnd)));
  require(end - ours == theirEnd - theirs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Language lang = data[0] & 1 ? Language::English : Language::German;
  // Exact-size heap copies, so that ASan sees any read past the NUL.
  const size_t n = size - 1;
  auto text = std::make_unique<char[]>(n + 1);
  auto english = std::make_unique<char[]>(n + 1);
  std::memcpy(text.get(), data + 1, n);
  text[n] = '\0';
  for (size_t i = 0; i <= n; ++i) {
    const char c = text[i];
    english[i] = lang == Language::English ? c : c == ',' ? '.' : c == '.' ? ',' : c;
  }
  compareWithCRuntime(text.get(), lang, english.get());

  auto word = std::make_unique<char[]>(n + 1);
  char c[4];
  scanText(text.get(), lang, "%s %3c", word.get(), c);

  // The bytes as a value: what formatText writes, parseDouble reads back.
  if (n >= sizeof(double)) {
    double v;
    std::memcpy(&v, data + 1, sizeof v);
    char buf[64];
    formatText(buf, sizeof buf, lang, "%.17e", v);
    require(same(parseDouble(buf, lang, nullptr), v));
    formatText(buf, sizeof buf, lang, "%12.4e|%g|%5.1f", v, v, v);
  }
  return 0;
}
