#include "core/FormatValue.h"

#include <cmath>
#include <cstring>

#include "platform/NumberFormat.h"

namespace vq {
namespace {

constexpr const char* kPrefix[11] = {"a", "f", "p", "n", "u", "m", "", "K", "M", "G", "T"};

// Indexed by r + 2, r being the decimal exponent's remainder modulo 3 (sign of the exponent).
// Meters of 10000 counts or more get one digit more.
constexpr const char* kFormat[5][2] = {
    {" %6.4f %s%s ", " %7.5f %s%s "},  // r = -2
    {" %6.3f %s%s ", " %7.4f %s%s "},  // r = -1
    {" %6.2f %s%s ", " %7.3f %s%s "},  // r = 0
    {" %6.1f %s%s ", " %7.2f %s%s "},  // r = 1
    {" %6.0f %s%s ", " %7.1f %s%s "},  // r = 2
};

}  // namespace

int formatValue(char* out, std::size_t size, float value, const GraphRecord& graph, Language lang) {
  // The exponent comes from the power of two above |value|, so 9.99 is treated like 10: the
  // displays have always shown it this way.
  int e2 = 0;
  if (std::isfinite(value)) std::frexp(value, &e2);
  const int e10 = static_cast<int>(std::floor(e2 * 0.30103));

  int p = e10 / 3 + 6;
  if (p < 0) p = 0;
  if (p > 10) p = 10;
  const float s = value / pow10f((p - 6) * 3);
  const int r = e10 - 3 * (e10 / 3);

  // A unit text without its NUL must not run past the record.
  char unit[sizeof graph.unitText];
  std::memcpy(unit, graph.unitText, sizeof unit);
  unit[sizeof unit - 1] = '\0';

  const char* format = kFormat[r + 2][graph.displayCounts < 10000 ? 0 : 1];
  const int n =
      platform::formatText(out, size, lang, format, static_cast<double>(s), kPrefix[p], unit);
  if (size == 0) return 0;
  if (n < 0) {
    out[0] = '\0';
    return 0;
  }
  return static_cast<std::size_t>(n) < size ? n : static_cast<int>(size - 1);
}

}  // namespace vq
