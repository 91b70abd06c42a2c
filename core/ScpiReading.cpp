/*
 * Turns a meter's text answer into a Reading using integer digits and a decimal exponent, so that
 * rounding to the display counts happens once and exactly. scpiFrame packs function code, range
 * exponent and text into a port's frame; decodeScpi unpacks them and hands them to
 * readingOfAnswer, which does the parsing and scaling. The function table serves both directions
 * and supplies the letters of the result.
 */
#include "core/ScpiReading.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace vq::scpi {

namespace {

// The codes must stay distinct and nonzero: decodeScpi finds the row by code, and a zeroed frame
// must match none. The first row is also what functionRow returns for a function without a row.
constexpr FunctionRow kFunctions[] = {
    {Function::VoltDc, "vdc", "VOLT:DC", 'V', 'D', 'v'},
    {Function::VoltAc, "vac", "VOLT:AC", 'V', 'A', 'w'},
    {Function::CurrentDc, "idc", "CURR:DC", 'A', 'D', 'i'},
    {Function::CurrentAc, "iac", "CURR:AC", 'A', 'A', 'j'},
    {Function::Resistance, "res", "RES", 'O', 'O', 'r'},
    {Function::FourWire, "fres", "FRES", 'O', 'O', 's'},
    {Function::Frequency, "freq", "FREQ", 'X', 'F', 'f'},
    {Function::Capacitance, "cap", "CAP", 'F', 'C', 'c'},
    {Function::Temperature, "temp", "TEMP", 'C', 'T', 't'},
    {Function::Diode, "diode", "DIOD", 'V', 'I', 'd'},
    {Function::Continuity, "cont", "CONT", 'O', 'B', 'b'},
};

// Pow10f's table ends here; a Reading's exponent stays inside it.
constexpr int32_t kMinReadingExponent = -25;
constexpr int32_t kMaxReadingExponent = 20;
// The range's byte in a frame: the exponent plus this, 0 for none.
constexpr int kRangeBias = 64;
constexpr std::size_t kAnswerAt = 2;
// Any 18 digits fit int64_t, with room left for the half that scaled adds when rounding.
constexpr int kMaxSignificant = 18;

// The index is the power; 10^18 is the last power of ten that int64_t holds.
constexpr int64_t kPow10[] = {1,
                              10,
                              100,
                              1000,
                              10000,
                              100000,
                              1000000,
                              10000000,
                              100000000,
                              1000000000,
                              10000000000,
                              100000000000,
                              1000000000000,
                              10000000000000,
                              100000000000000,
                              1000000000000000,
                              10000000000000000,
                              100000000000000000,
                              1000000000000000000};

bool isSpace(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as digits and exponent: value = digits × 10^exponent, exact up to 18
// significant digits.
struct Decimal {
  bool negative = false;
  int64_t digits = 0;
  int32_t exponent = 0;
  // Counts the digits stored in `digits`, without leading zeros.
  int significant = 0;
};

// Takes sign, mantissa and optional exponent in one pass; "+1.23456789E+00" gives digits 123456789
// and exponent -8.
std::optional<Decimal> parseDecimal(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  Decimal d;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
  int mantissaDigits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!isDigit(c)) break;
    ++mantissaDigits;
    // Leading zeros use up none of the 18 places, but those after the point still shift the value:
    // "0.0012" becomes 12 with exponent -4.
    if (d.digits == 0 && c == '0') {
      if (point) --d.exponent;
      continue;
    }
    if (d.significant < kMaxSignificant) {
      d.digits = d.digits * 10 + (c - '0');
      ++d.significant;
      if (point) --d.exponent;
    } else if (!point) {
      // A digit dropped before the point is still a factor of ten; one dropped after it changes
      // only precision.
      ++d.exponent;
    }
  }
  if (mantissaDigits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    int32_t e = 0;
    int exponentDigits = 0;
    // Further digits are consumed but not added once e reaches 100000, so it stays below 1000000
    // and cannot overflow.
    for (; i < text.size() && isDigit(text[i]); ++i, ++exponentDigits)
      if (e < 100000) e = e * 10 + (text[i] - '0');
    if (exponentDigits == 0) return std::nullopt;
    d.exponent += negativeExponent ? -e : e;
  }
  // Anything left over, such as a unit or a second number, rejects the whole answer.
  if (i != text.size()) return std::nullopt;
  return d;
}

int digitCount(int64_t v) {
  int n = 0;
  for (; v > 0; v /= 10) ++n;
  return n;
}

// digits × 10^shift rounded half away from zero; nullopt when it does not fit below `limit`.
std::optional<int64_t> scaled(int64_t digits, int32_t shift, int64_t limit) {
  if (shift >= 0) {
    if (shift >= static_cast<int32_t>(std::size(kPow10)))
      return digits == 0 ? 0 : std::optional<int64_t>{};
    const int64_t f = kPow10[shift];
    // Dividing the limit avoids an overflow in the product. The result may still equal the limit,
    // so the caller compares again.
    if (digits > limit / f) return std::nullopt;
    return digits * f;
  }
  // At most 18 digits divided by 10^19 or more is below one half, hence 0.
  if (-shift >= static_cast<int32_t>(std::size(kPow10))) return 0;
  const int64_t f = kPow10[-shift];
  // Adding half the divisor rounds: 125 / 10 gives 13. The sign is kept apart, which makes this
  // half away from zero.
  return (digits + f / 2) / f;
}

}  // namespace

std::span<const FunctionRow> functionRows() { return kFunctions; }

const FunctionRow& functionRow(Function function) {
  for (const FunctionRow& row : kFunctions)
    if (row.function == function) return row;
  return kFunctions[0];
}

const FunctionRow* functionOfKey(std::string_view key) {
  for (const FunctionRow& row : kFunctions)
    if (key == row.key) return &row;
  return nullptr;
}

int32_t countsOfDigits(double digits) {
  // Written as a negation so that NaN gives 0 too.
  if (!(digits >= 3 && digits <= 8.5)) return 0;
  const double whole = std::floor(digits);
  const auto n = static_cast<int>(whole);
  const int64_t counts = digits > whole ? 2 * kPow10[n] : kPow10[n];
  return static_cast<int32_t>(counts);
}

double digitsOfNplc(double nplc) {
  if (nplc < 0.2) return 4.5;
  if (nplc < 1) return 5.5;
  return 6.5;
}

int32_t exponentOfRange(double range, int32_t countRange) {
  // Without a usable range the lowest exponent is returned, and readingOfAnswer then climbs from
  // there to the first that fits.
  if (!(range > 0) || countRange <= 0) return kMinReadingExponent;
  int32_t e = kMinReadingExponent;
  while (e < kMaxReadingExponent && range / std::pow(10.0, e) >= countRange) ++e;
  return e;
}

// Starts at the finest exponent the counts could allow and coarsens until the mantissa fits. With
// 2000000 counts, 1.23456789 starts at -6 and gives 1234568; 5.0 would need 5000000 there, so it
// moves to -5 and gives 500000.
AnswerReading readingOfAnswer(std::string_view answer, const FunctionRow& function,
                              int32_t countRange, std::optional<int32_t> minExponent) {
  AnswerReading out;
  const std::optional<Decimal> d = parseDecimal(answer);
  if (!d || countRange <= 0) return out;
  out.reading.unitText[0] = function.unitLetter;
  out.reading.unitLetter = function.unitLetter;
  out.reading.modeLetter = function.modeLetter;

  const int n = digitCount(d->digits);
  // The number's decimal magnitude: 10^(top) <= |value| < 10^(top+1).
  const int32_t top = d->exponent + n - 1;
  // Compares magnitude first and leading digits second: 9.9E37 has top 37 and 99 / 10 = 9.9. Zero
  // is excluded because it has no digits, and n - 1 would index before the table.
  if (d->digits != 0 &&
      (top > 37 ||
       (top == 37 && static_cast<double>(d->digits) / static_cast<double>(kPow10[n - 1]) >= 9.9))) {
    out.answer = Answer::Overload;
    return out;
  }

  // The largest mantissa is one less than the counts: 20000 counts show up to 19999, five digits.
  const int countDigits = digitCount(countRange - 1);
  int32_t e = minExponent.value_or(d->digits == 0 ? 1 - countDigits : top + 1 - countDigits);
  if (e < kMinReadingExponent) e = kMinReadingExponent;
  // Rounding can reach the limit as well: 1.99996 on 20000 counts becomes 20000 at -4, so it is
  // stored as 2000 at -3.
  for (; e <= kMaxReadingExponent; ++e) {
    const std::optional<int64_t> m = scaled(d->digits, d->exponent - e, countRange);
    if (m && *m < countRange) {
      out.answer = Answer::Number;
      out.reading.valid = true;
      out.reading.mantissa = static_cast<int32_t>(d->negative ? -*m : *m);
      out.reading.exponent = e;
      return out;
    }
  }
  // Beyond what a Reading holds: no display shows it, as an overload.
  out.answer = Answer::Overload;
  return out;
}

Frame scpiFrame(const FunctionRow& function, std::optional<int32_t> minExponent,
                std::string_view answer) {
  Frame f{};
  f[0] = static_cast<uint8_t>(function.code);
  // Exponents from exponentOfRange become 39 to 84, which leaves 0 free to mean no fixed range; -5
  // is stored as 59.
  if (minExponent) f[1] = static_cast<uint8_t>(*minExponent + kRangeBias);
  const std::size_t n = std::min(answer.size(), f.size() - kAnswerAt);
  std::memcpy(f.data() + kAnswerAt, answer.data(), n);
  return f;
}

Reading decodeScpi(const Frame& frame, int32_t countRange) {
  const FunctionRow* function = nullptr;
  for (const FunctionRow& row : kFunctions)
    if (static_cast<uint8_t>(row.code) == frame[0]) function = &row;
  // A missing NUL means the answer filled the frame and may have been cut. It is refused because a
  // cut exponent could still parse, as "1.5E+10" would as "1.5E+1".
  const void* end = std::memchr(frame.data() + kAnswerAt, 0, frame.size() - kAnswerAt);
  if (function == nullptr || end == nullptr) return Reading{};
  std::optional<int32_t> minExponent;
  if (frame[1] != 0) minExponent = static_cast<int32_t>(frame[1]) - kRangeBias;
  const auto* text = reinterpret_cast<const char*>(frame.data() + kAnswerAt);
  return readingOfAnswer(std::string_view(text, static_cast<const char*>(end) - text), *function,
                         countRange, minExponent)
      .reading;
}

}  // namespace vq::scpi
