/*
 * Runs a table of instrument answers through readingOfAnswer, then sends the same answers through
 * scpiFrame and decodeScpi and expects the same reading if the text fits the frame. Numbers become
 * a mantissa and a decimal exponent; overloads become an invalid reading that keeps its letters,
 * and other text one without letters. Further tests check the frame's limits, the table of
 * functions and the calculation of counts and exponents.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/ScpiReading.h"

namespace vq::scpi {
namespace {

struct Case {
  std::string_view name;
  std::string_view answer;
  Function function;
  int32_t counts;
  // A lower bound for the exponent; a value too large for the counts may still go above it.
  std::optional<int32_t> minExponent;
  Answer answerKind;
  int32_t mantissa;  // for Number only
  int32_t exponent;
  char unitLetter;  // 0 for NoNumber
  char modeLetter;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.name << " [" << c.answer << "]";
}

// No value: the range is automatic, and the counts decide how many digits are kept.
constexpr std::optional<int32_t> kAuto;

// 1.23456789 with 2000000 counts gives 1234568 at exponent -6; with 200000 that is too large, so
// it gives 123457 at -5. The rounded value is what must stay below the counts: 1.9999999 rounds to
// 2000000 at -6 and so becomes 200000 at -5. With the fixed exponent -5, 21.2345678 would need
// 2123457 counts and moves up to 212346 at -4. 1.0E-30 stops at -25, where it rounds to 0.
const Case kCases[] = {
    // Auto range keeps as many digits as the counts hold.
    {"Nr3SixAndAHalf", "+1.23456789E+00", Function::VoltDc, 2000000, kAuto, Answer::Number, 1234568,
     -6, 'V', 'D'},
    {"Nr3FiveAndAHalf", "+1.23456789E+00", Function::VoltDc, 200000, kAuto, Answer::Number, 123457,
     -5, 'V', 'D'},
    {"LeadingOneUsesTheHalfDigit", "+1.99999949E+00", Function::VoltDc, 2000000, kAuto,
     Answer::Number, 1999999, -6, 'V', 'D'},
    {"RoundingCarriesIntoTheNextExponent", "+1.99999990E+00", Function::VoltDc, 2000000, kAuto,
     Answer::Number, 200000, -5, 'V', 'D'},
    {"NegativeMilliamps", "-1.2345E-03", Function::CurrentDc, 20000, kAuto, Answer::Number, -12345,
     -7, 'A', 'D'},
    {"AcFunctionHasModeA", "+2.30012E+02", Function::VoltAc, 200000, kAuto, Answer::Number, 23001,
     -2, 'V', 'A'},
    {"AcCurrent", "+1.5E-01", Function::CurrentAc, 20000, kAuto, Answer::Number, 15000, -5, 'A',
     'A'},
    {"KiloOhmTwoWire", "+4.7012E+03", Function::Resistance, 20000, kAuto, Answer::Number, 4701, 0,
     'O', 'O'},
    {"FourWireOhm", "+1.000000E+02", Function::FourWire, 2000000, kAuto, Answer::Number, 1000000,
     -4, 'O', 'O'},
    {"FrequencyIsX", "+5.00012E+01", Function::Frequency, 200000, kAuto, Answer::Number, 50001, -3,
     'X', 'F'},
    {"NanoFarad", "+4.70E-09", Function::Capacitance, 20000, kAuto, Answer::Number, 4700, -12, 'F',
     'C'},
    {"TemperatureCelsius", "+2.3456E+01", Function::Temperature, 20000, kAuto, Answer::Number, 2346,
     -2, 'C', 'T'},
    {"DiodeInVolts", "+6.1234E-01", Function::Diode, 20000, kAuto, Answer::Number, 6123, -4, 'V',
     'I'},
    {"ContinuityInOhm", "+1.2E+00", Function::Continuity, 20000, kAuto, Answer::Number, 12000, -4,
     'O', 'B'},
    {"Nr1Integer", "42", Function::VoltDc, 20000, kAuto, Answer::Number, 4200, -2, 'V', 'D'},
    {"Nr2Decimal", "  -0.5 ", Function::VoltDc, 20000, kAuto, Answer::Number, -5000, -4, 'V', 'D'},
    {"LowerCaseExponent", "1e-3", Function::VoltDc, 20000, kAuto, Answer::Number, 10000, -7, 'V',
     'D'},
    {"Zero", "+0.00000000E+00", Function::VoltDc, 2000000, kAuto, Answer::Number, 0, -6, 'V', 'D'},
    {"ManyDigitsDoNotOverflow", "+1.234567890123456789012345E+00", Function::VoltDc, 2000000, kAuto,
     Answer::Number, 1234568, -6, 'V', 'D'},
    {"TinyValueStopsAtTheSmallestExponent", "+1.0E-30", Function::VoltDc, 20000, kAuto,
     Answer::Number, 0, -25, 'V', 'D'},
    // A fixed range fixes the resolution: 10 V on 6½ digits shows 10 µV steps.
    {"FixedRangeSmallValue", "+1.23456789E-04", Function::VoltDc, 2000000, -5, Answer::Number, 12,
     -5, 'V', 'D'},
    {"FixedRangeFullValue", "+9.87654321E+00", Function::VoltDc, 2000000, -5, Answer::Number,
     987654, -5, 'V', 'D'},
    {"FixedRangeOverrangeLosesADigit", "+2.12345678E+01", Function::VoltDc, 2000000, -5,
     Answer::Number, 212346, -4, 'V', 'D'},
    // Overload and SCPI's not-a-number keep the function's letters.
    {"Overload", "+9.90000000E+37", Function::VoltDc, 2000000, kAuto, Answer::Overload, 0, 0, 'V',
     'D'},
    {"NegativeOverload", "-9.9E37", Function::Resistance, 20000, kAuto, Answer::Overload, 0, 0, 'O',
     'O'},
    {"NotANumber", "+9.91000000E+37", Function::VoltAc, 20000, kAuto, Answer::Overload, 0, 0, 'V',
     'A'},
    {"BeyondAReading", "+1.0E+30", Function::VoltDc, 20000, kAuto, Answer::Overload, 0, 0, 'V',
     'D'},
    {"JustBelowOverloadIsNoReadingEither", "+9.8E+37", Function::VoltDc, 20000, kAuto,
     Answer::Overload, 0, 0, 'V', 'D'},
    {"Empty", "", Function::VoltDc, 20000, kAuto, Answer::NoNumber, 0, 0, 0, 0},
    {"ErrorText", "-113,\"Undefined header\"", Function::VoltDc, 20000, kAuto, Answer::NoNumber, 0,
     0, 0, 0},
    {"TwoNumbers", "+1.0E+00,+2.0E+00", Function::VoltDc, 20000, kAuto, Answer::NoNumber, 0, 0, 0,
     0},
    {"ExponentWithoutDigits", "+1.0E", Function::VoltDc, 20000, kAuto, Answer::NoNumber, 0, 0, 0,
     0},
    {"SignAlone", "-", Function::VoltDc, 20000, kAuto, Answer::NoNumber, 0, 0, 0, 0},
    {"PointAlone", ".", Function::VoltDc, 20000, kAuto, Answer::NoNumber, 0, 0, 0, 0},
    {"TwoPoints", "1.2.3", Function::VoltDc, 20000, kAuto, Answer::NoNumber, 0, 0, 0, 0},
    {"ControlCharacter", "+1.0E+00\x1b", Function::VoltDc, 20000, kAuto, Answer::NoNumber, 0, 0, 0,
     0},
    {"HugeExponentDigits", "+1.0E+99999999999", Function::VoltDc, 20000, kAuto, Answer::Overload, 0,
     0, 'V', 'D'},
};

class AnswerTable : public ::testing::TestWithParam<Case> {};

TEST_P(AnswerTable, GivesTheReading) {
  const Case& c = GetParam();
  const AnswerReading r =
      readingOfAnswer(c.answer, functionRow(c.function), c.counts, c.minExponent);
  EXPECT_EQ(r.answer, c.answerKind);
  EXPECT_EQ(r.reading.valid, c.answerKind == Answer::Number);
  if (c.answerKind == Answer::Number) {
    EXPECT_EQ(r.reading.mantissa, c.mantissa);
    EXPECT_EQ(r.reading.exponent, c.exponent);
  }
  // Checked for each kind of answer: an overload still carries its letters, while text without a
  // number expects 0 for both.
  EXPECT_EQ(r.reading.unitLetter, c.unitLetter);
  EXPECT_EQ(r.reading.unitText[0], c.unitLetter);
  EXPECT_EQ(r.reading.modeLetter, c.modeLetter);

  // Through the port's frame the evaluation decodes the same.
  const Reading framed =
      decodeScpi(scpiFrame(functionRow(c.function), c.minExponent, c.answer), c.counts);
  // Three bytes of the frame are not free for text, so a longer answer is cut. A cut can drop the
  // exponent and leave a believable wrong number, hence the demand for an invalid reading.
  // decodeScpi gets no separate bound, so the fixed range has to travel inside the frame.
  if (c.answer.size() <= kFrameSize - 3) {
    EXPECT_EQ(framed.valid, r.reading.valid);
    EXPECT_EQ(framed.mantissa, r.reading.mantissa);
    EXPECT_EQ(framed.exponent, r.reading.exponent);
    EXPECT_EQ(framed.unitLetter, r.reading.unitLetter);
  } else {
    EXPECT_FALSE(framed.valid) << "an answer cut to the frame must not pass for a number";
  }
}

// googletest wants unique names made of letters, digits and underscores, which is why each row has
// a plain name apart from its answer.
INSTANTIATE_TEST_SUITE_P(Answers, AnswerTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScpiFrame, AnUnknownFunctionCodeOrAnAnswerWithoutEndIsNoReading) {
  Frame f = scpiFrame(functionRow(Function::VoltDc), kAuto, "+1.0E+00");
  EXPECT_TRUE(decodeScpi(f, 20000).valid);
  f[0] = 'Z';
  EXPECT_FALSE(decodeScpi(f, 20000).valid);
  Frame full{};
  // Filling the whole frame leaves no end after the text. The first byte is then set to a real
  // function code, so the code is not the cause of the refusal.
  full.fill('1');
  full[0] = static_cast<uint8_t>(functionRow(Function::VoltDc).code);
  full[1] = 0;
  EXPECT_FALSE(decodeScpi(full, 20000).valid);
}

TEST(ScpiFunctions, EveryKeyFindsItsRowAndTheCodesDiffer) {
  for (const FunctionRow& row : functionRows()) {
    // Addresses are compared, so both lookups must return the row inside the one table and not a
    // copy.
    EXPECT_EQ(functionOfKey(row.key), &row);
    EXPECT_EQ(&functionRow(row.function), &row);
    for (const FunctionRow& other : functionRows())
      if (&other != &row) {
        // The code is the frame's first byte and tells decodeScpi which function was measured, so
        // two equal codes would mix up units.
        EXPECT_NE(other.code, row.code) << row.key << " " << other.key;
      }
  }
  EXPECT_EQ(functionOfKey("VDC"), nullptr);
  EXPECT_EQ(functionOfKey(""), nullptr);
}

TEST(ScpiCounts, FromDigitsNplcAndRange) {
  // A half digit doubles the counts: 4 digits give 10000 and 4.5 give 20000. Unsupported digits,
  // such as 2.5 and 9, give 0.
  EXPECT_EQ(countsOfDigits(4.5), 20000);
  EXPECT_EQ(countsOfDigits(5.5), 200000);
  EXPECT_EQ(countsOfDigits(6.5), 2000000);
  EXPECT_EQ(countsOfDigits(4), 10000);
  EXPECT_EQ(countsOfDigits(2.5), 0);
  EXPECT_EQ(countsOfDigits(9), 0);
  EXPECT_EQ(digitsOfNplc(0.02), 4.5);
  EXPECT_EQ(digitsOfNplc(0.2), 5.5);
  EXPECT_EQ(digitsOfNplc(10), 6.5);
  // The exponent is the smallest at which the range's end stays below the counts: 10 at -5 is
  // 1000000 of 2000000, while at -6 it would be 10000000.
  EXPECT_EQ(exponentOfRange(10, 2000000), -5);
  EXPECT_EQ(exponentOfRange(0.1, 200000), -6);
  EXPECT_EQ(exponentOfRange(1000, 20000), -1);
  EXPECT_EQ(exponentOfRange(3, 2000000), -5);  // 3 V needs 3000000 counts in µV
}

}  // namespace
}  // namespace vq::scpi
