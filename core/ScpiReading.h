#pragma once
// SCPI bench meters: their measurement functions, the display counts of a resolution, and the
// turn of a numeric answer (NR1, NR2 or NR3, "+1.23456789E+00") into the same Reading the serial
// decoders give: the value as mantissa and exponent in base units, rounded to the display counts,
// the unit letter of the function, the mode letter 'A' for an AC function.
//
// A SCPI reader puts what it needs into the port's frame (scpiFrame), so that the evaluation
// decodes it like any other frame, a pure function of its bytes (decodeScpi).
//
// Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/Decoder.h"

namespace vq::scpi {

enum class Function : uint8_t {
  VoltDc,
  VoltAc,
  CurrentDc,
  CurrentAc,
  Resistance,  // 2-wire
  FourWire,    // 4-wire resistance
  Frequency,
  Capacitance,
  Temperature,
  Diode,
  Continuity,
};

struct FunctionRow {
  Function function;
  const char* key;        // on command lines and in the profile: "vdc", "fres", ...
  const char* configure;  // the header of CONFigure and SENSe: "VOLT:DC", "FRES", ...
  char unitLetter;        // the unit letters of the serial meters: V, A, O (Ohm), X (Hz), F, C
  char modeLetter;        // 'A' for an AC function; a letter of its own for each other one
  char code;              // the function's byte in a SCPI frame
};

std::span<const FunctionRow> functionRows();
const FunctionRow& functionRow(Function function);
// Null when the key names no function.
const FunctionRow* functionOfKey(std::string_view key);

// SCPI's "overload" (+9.9E37) and "not a number" (9.91E37): at or beyond it a value is none.
inline constexpr double kOverload = 9.9e37;

// Display counts of a meter with `halfDigits` digits and a leading half digit: 4.5 gives 20000,
// 5.5 gives 200000, 6.5 gives 2000000. Whole digits give 10^digits. 0 for a count outside 3 to 8.
int32_t countsOfDigits(double digits);
// The digits a meter shows at an integration time of `nplc` power-line cycles: below 0.2 4½,
// below 1 5½, else 6½.
double digitsOfNplc(double nplc);

// The smallest exponent at which a fixed `range` shows in `countRange` counts: 10 V on 2000000
// counts gives -5 (10.00000 V).
int32_t exponentOfRange(double range, int32_t countRange);

// What parsing an answer found.
enum class Answer {
  Number,
  Overload,  // ±9.9E37 and beyond, or SCPI's not-a-number
  NoNumber,  // empty, garbage, or a number with text around it
};

struct AnswerReading {
  Answer answer = Answer::NoNumber;
  Reading reading;  // valid only for Number; the letters are set for Number and Overload
};

// The answer without its end of line. `minExponent`: from exponentOfRange with a fixed range;
// with auto range the value keeps as many digits as the counts hold.
AnswerReading readingOfAnswer(std::string_view answer, const FunctionRow& function,
                              int32_t countRange, std::optional<int32_t> minExponent);

// The frame of one answer: the function's code, the range's exponent (or none), the answer's
// bytes. An answer longer than the frame holds gives a frame that decodes as no number.
Frame scpiFrame(const FunctionRow& function, std::optional<int32_t> minExponent,
                std::string_view answer);
Reading decodeScpi(const Frame& frame, int32_t countRange);

}  // namespace vq::scpi
