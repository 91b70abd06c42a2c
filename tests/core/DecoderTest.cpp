/*
 * Checks that raw meter frames decode to the right reading, and that decoding depends on nothing
 * outside the frame. Tables of cases, one for each frame layout and one for types without a
 * decoder, all run through a single parameterised test that builds a frame, decodes it and
 * compares the fields. Two short tests cover the final float value and the count range of the
 * Metrix types. The last test builds thousands of damaged and random frames and decodes each for a
 * range of types, with different bytes around the frame each time, to show that the result stays
 * the same.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/Decoder.h"

namespace vq {
namespace {

using namespace std::string_view_literals;

// Bytes behind the text are zero, so a short text gives the same frame each time. A text that is
// too long fails the test but is still cut to the frame's size, so the copy cannot overrun.
Frame frameOf(std::string_view bytes) {
  Frame f{};
  if (bytes.size() > f.size()) ADD_FAILURE() << "test frame longer than " << f.size() << " bytes";
  std::memcpy(f.data(), bytes.data(), std::min(bytes.size(), f.size()));
  return f;
}

std::string printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    // Where char is signed, a byte such as FF would be negative and would print as FFFFFFFF; as an
    // unsigned char it gives \xFF.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out.push_back(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    }
  }
  return out;
}

// A reading is worth mantissa times ten to the exponent. For "DC -1.234  mV" the digits give
// -1234, the three decimals give -3 and the milli prefix another -3, so the exponent is -6.
struct Case {
  std::string_view name;
  // A plain number, so that a case can also use a type that has no decoder, such as -1 or 6.
  int type;
  // A view with its own length, because some frames begin with a NUL: those literals need the sv
  // suffix, or the text would end before its first character.
  std::string_view bytes;
  // Full scale in counts. Logic levels on the 3-digit Metrix frames and the special high state of
  // the 4 1/2 digit one are read from it.
  int32_t countRange;
  bool valid;
  int32_t mantissa;  // checked for valid readings only
  int32_t exponent;
  std::string_view unit;
  // Zero, not a blank, when the decoder gives no unit; a blank unit in the frame is kept as a
  // blank.
  char unitLetter;
  char mode;
};

// GoogleTest finds this through the namespace of Case and prints the frame with it when a case
// fails, with control bytes made visible.
std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.name << " [" << printable(c.bytes) << "]";
}

class DecodeTable : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeTable, GivesTheExpectedReading) {
  const Case& c = GetParam();
  const Reading r = decode(c.type, frameOf(c.bytes), c.countRange);
  EXPECT_EQ(r.valid, c.valid);
  // A reading that is not valid promises nothing about its number, so the zeros in such rows are
  // only fillers. Unit and mode are compared in either case, since some overloads keep them.
  if (c.valid) {
    EXPECT_EQ(r.mantissa, c.mantissa);
    EXPECT_EQ(r.exponent, c.exponent);
  }
  EXPECT_EQ(std::string_view(r.unitText), c.unit);
  EXPECT_EQ(r.unitLetter, c.unitLetter);
  EXPECT_EQ(r.modeLetter, c.mode);
}

// GoogleTest wants names of letters and digits, unique within one table, so a new case needs a
// name that keeps to this.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.name);
}

// Metrix 3 1/2 and 3 3/4: 0-1 function, 3 sign, 4-8 digits, 9-11 prefixes, 12 unit (10 for OH).
const Case kMetrix3[] = {
    {"DcNegativeMillivolt", 1, "DC -1.234  mV\r", 2000, true, -1234, -6, "V", 'V', 'D'},
    {"AcTwoDecimals", 2, "AC  12.34   V\r", 4000, true, 1234, -2, "V", 'V', 'A'},
    {"NoPointMeansExponentZero", 1, "DC   1234   V\r", 2000, true, 1234, 0, "V", 'V', 'D'},
    {"ResistanceUnitAtTen", 1, "OH  1.234MO  \r", 2000, true, 1234, 3, "O", 'O', 'O'},
    {"EveryPrefixPositionCounts", 2, "DC  1.234MKmV\r", 4000, true, 1234, 3, "V", 'V', 'D'},
    {"KiloAtNine", 1, "DC  1.234K  V\r", 2000, true, 1234, 0, "V", 'V', 'D'},
    {"MicroAtEleven", 1, "DC  1.234  uA\r", 2000, true, 1234, -9, "A", 'A', 'D'},
    {"NanoAtEleven", 2, "CA  1.234  nF\r", 4000, true, 1234, -12, "F", 'F', 'C'},
    {"PicoIsNotAPrefixHere", 2, "CA  1.234  pF\r", 4000, true, 1234, -3, "F", 'F', 'C'},
    {"MinusElsewhereIgnored", 1, "DC- 1.234   V\r", 2000, true, 1234, -3, "V", 'V', 'D'},
    {"FrequencyAlwaysX", 1, "FR  50.00   Z\r", 2000, true, 5000, -2, "X", 'X', 'F'},
    {"LogicHigh", 2, "LO   H       \r", 4000, true, 4000, 0, "", 0, 'L'},
    {"LogicMiddle", 2, "LO   M       \r", 4000, true, 2000, 0, "", 0, 'L'},
    {"LogicMiddleOddRange", 1, "LO   M       \r", 2001, true, 1000, 0, "", 0, 'L'},
    {"LogicLow", 2, "LO   L       \r", 4000, true, 0, 0, "", 0, 'L'},
    {"LogicDigitNotValid", 2, "LO   5       \r", 4000, false, 0, 0, "", 0, 'L'},
    {"OverloadO", 1, "DC   O.L    V\r", 2000, false, 0, 0, "", 'V', 'D'},
    {"OverloadLAtEight", 2, "AC  1.23L   V\r", 4000, false, 0, 0, "", 'V', 'A'},
    {"UnknownFunction", 1, "XY  1.234   V\r", 2000, false, 0, 0, "", 0, 'X'},
};
// Prefixes add up over their three places: in "1.234MKmV" 6 + 3 - 3 less three decimals gives 3.
// An L among the digits means overload for DC or AC, but a valid zero for LO. The middle level is
// half the range, rounded down: 2001 gives 1000.
INSTANTIATE_TEST_SUITE_P(Metrix3, DecodeTable, ::testing::ValuesIn(kMetrix3), caseName);

// Metrix 4 1/2: 0-1 function, 2 sign, 3-8 digits, 9 prefix, 10 unit.
const Case kMetrix45[] = {
    {"DcNegativeMillivolt", 3, "DC-1.2345mV \r", 20000, true, -12345, -7, "V", 'V', 'D'},
    {"AcThreeDecimals", 3, "AC 19.999 V \r", 20000, true, 19999, -3, "V", 'V', 'A'},
    {"FrequencyKiloIsX", 3, "FR 50.000kZ \r", 20000, true, 50000, 0, "X", 'X', 'F'},
    {"BlankFunctionCode", 3, "   1.0000 V \r", 20000, true, 10000, -4, "V", 'V', ' '},
    {"PicoPrefix", 3, "CA 1.0000pF \r", 20000, true, 10000, -16, "F", 'F', 'C'},
    {"MegaPrefix", 3, "OH 1.0000MO \r", 20000, true, 10000, 2, "O", 'O', 'O'},
    {"CapitalKIsNotAPrefixHere", 3, "OH 1.0000KO \r", 20000, true, 10000, -4, "O", 'O', 'O'},
    {"BlankUnitStillScansDigits", 3, "DC 1.2345   \r", 20000, true, 12345, -4, " ", ' ', 'D'},
    {"SpecialHigh", 3, "DI   H      \r", 20000, true, 20000, -4, " ", ' ', 'D'},
    {"SpecialLow", 3, "DI   L      \r", 20000, true, 0, -4, " ", ' ', 'D'},
    {"SpecialF", 3, "DI F        \r", 20000, true, 10000, -4, " ", ' ', 'D'},
    {"SpecialFWinsOverHigh", 3, "DI F H      \r", 20000, true, 10000, -4, " ", ' ', 'D'},
    {"SpecialFWinsOverLow", 3, "DI F L      \r", 20000, true, 10000, -4, " ", ' ', 'D'},
    {"SpecialWithUnknownCode", 3, "XX   H      \r", 20000, true, 20000, -4, " ", ' ', 'X'},
    {"SpecialRNotValid", 3, "DC R H      \r", 20000, false, 0, 0, " ", ' ', 'D'},
    {"HighNeedsBlankUnit", 3, "DC 1.H34  V \r", 20000, true, 134, -4, "V", 'V', 'D'},
    {"OverloadKeepsLetters", 3, "DC  O.L   V \r", 20000, false, 0, 0, "V", 'V', 'D'},
    {"UnknownFunction", 3, "XX 1.2345 V \r", 20000, false, 0, 0, "V", 'V', 'X'},
};
// The letters H, L and F count as states only with a blank unit, and F wins over the other two: H
// gives 20000, F 10000 and L 0, each with exponent -4. With unit V, "1.H34" is read as digits and
// the H is skipped, giving 134. Its exponent is still -4, since it follows from the point's place
// in the field and not from the digits found.
INSTANTIATE_TEST_SUITE_P(Metrix45, DecodeTable, ::testing::ValuesIn(kMetrix45), caseName);

// VC 506: [NUL] function word, blank, number, blank, prefixes and unit word, CR.
const Case kVc506[] = {
    {"DcNegative", 4, "DC -1.234 V\r", 4000, true, -1234, -3, "V", 'V', 'D'},
    {"DcNegativeAfterNul", 4, "\0DC -1.234 V\r"sv, 4000, true, -1234, -3, "V", 'V', 'D'},
    {"KiloOhm", 4, "RES 12.34 kOhm\r", 4000, true, 1234, 1, "Ohm", 'O', 'R'},
    {"KiloOhmAfterNul", 4, "\0RES 12.34 kOhm\r"sv, 4000, true, 1234, 1, "Ohm", 'O', 'R'},
    {"ResOverload", 4, "RES OL\r", 4000, false, 0, 0, "", 0, 0},
    {"ResOverloadAfterNul", 4, "\0RES OL\r"sv, 4000, false, 0, 0, "", 0, 0},
    {"DiodeOverloadAfterNul", 4, "\0DIO OL\r"sv, 4000, false, 0, 0, "", 0, 0},
    {"DcOverloadKeepsMode", 4, "DC OL V\r", 4000, false, 0, 0, "", 0, 'D'},
    {"DigitsThenOverload", 4, "AC 1.2L V\r", 4000, false, 0, 0, "", 0, 'A'},
    {"FrequencyIsX", 4, "FR 50.00 Hz\r", 4000, true, 5000, -2, "X", 'X', 'F'},
    {"AcOneDecimal", 4, "AC 230.0 V\r", 4000, true, 2300, -1, "V", 'V', 'A'},
    {"NoPointMilli", 4, "DC 1234 mV\r", 4000, true, 1234, -3, "V", 'V', 'D'},
    {"NegativeNoPoint", 4, "DC -1234 mV\r", 4000, true, -1234, -3, "V", 'V', 'D'},
    {"ThreeLetterWord", 4, "CAP 4.700 nF\r", 4000, true, 4700, -12, "F", 'F', 'C'},
    {"FourLetterWord", 4, "TEMP 23.50 C\r", 4000, true, 2350, -2, "C", 'C', 'T'},
    {"MegaOhm", 4, "RES 1.000 MOhm\r", 4000, true, 1000, 3, "Ohm", 'O', 'R'},
    {"PrefixesInOrder", 4, "DC 1.234 kmV\r", 4000, true, 1234, -3, "V", 'V', 'D'},
    {"PrefixOutOfOrderIsUnit", 4, "DC 1.234 mkV\r", 4000, true, 1234, -6, "kV", 'k', 'D'},
    {"UnitAtMostFour", 4, "DC 1.234 Voltage\r", 4000, true, 1234, -3, "Volt", 'V', 'D'},
    {"UnitStopsAtNonLetter", 4, "AC 1.234 V~\r", 4000, true, 1234, -3, "V", 'V', 'A'},
    {"NoTerminatorUnitRun", 4, "DC 1.234 Vabcdefghijklmnopqrst", 4000, true, 1234, -3, "Vabc", 'V',
     'D'},
    {"ScanStopsBelowThirteen", 4, "DC 123456789012 V\r", 4000, true, 1234567890, 0, "", 0, 'D'},
    {"DigitsBeyondInt32NotValid", 4, "DC 9999999999 V\r", 4000, false, 0, 0, "", 0, 'D'},
    {"UnknownWord", 4, "XYZ 1.234 V\r", 4000, false, 0, 0, "", 0, 0},
    {"NoDigitsNotValid", 4, "DC  V\r", 4000, false, 0, 0, "", 0, 'D'},
};
// Prefixes count only in a fixed order: "kmV" takes both, 3 - 3 - 3 = -3, while "mkV" takes the m
// alone, -3 - 3 = -6, and leaves "kV" as the unit. The digit scan ends before index 13, so the
// twelve digits that start at index 3 are cut to ten, 1234567890, which still fits 32 bits;
// 9999999999 does not and is not valid.
INSTANTIATE_TEST_SUITE_P(Vc506, DecodeTable, ::testing::ValuesIn(kVc506), caseName);

// GDM 705: 0-1 status, field at 2 (14 after 'G'): sign, 4 digits and point, prefix, unit, mode.
const Case kGdm705[] = {
    {"DcNegativeMilli", 5, "AA-1.234mVD", 4000, true, -1234, -6, "V", 'V', 'D'},
    {"NoPoint", 5, "AA+ 1234 VD", 4000, true, 1234, 0, "V", 'V', 'D'},
    {"CapitalKilo", 5, "@@+12.34KOR", 4000, true, 1234, 1, "O", 'O', 'R'},
    {"SmallKilo", 5, "@@+12.34kOR", 4000, true, 1234, 1, "O", 'O', 'R'},
    {"Mega", 5, "RB 123.4MOR", 4000, true, 1234, 5, "O", 'O', 'R'},
    {"Micro", 5, "AA 1.234uAD", 4000, true, 1234, -9, "A", 'A', 'D'},
    {"Nano", 5, "AA 1.234nFC", 4000, true, 1234, -12, "F", 'F', 'C'},
    {"FieldAfterG", 5, "GA-9.999mVD   +12.34kOA", 4000, true, 1234, 1, "O", 'O', 'A'},
    {"StatusN", 5, "NA-1.234mVD", 4000, false, 0, 0, "", 0, 0},
    {"StatusAboveR", 5, "SA-1.234mVD", 4000, false, 0, 0, "", 0, 0},
    {"StatusBelow40", 5, "?A-1.234mVD", 4000, false, 0, 0, "", 0, 0},
    {"SecondStatusC", 5, "AC-1.234mVD", 4000, false, 0, 0, "", 0, 0},
    {"SecondStatusBelow40", 5, "A?-1.234mVD", 4000, false, 0, 0, "", 0, 0},
    {"Overload", 5, "AA  O.L  VD", 4000, false, 0, 0, "", 0, 0},
};
// A first byte G moves the field to index 14, so "+12.34kO" is read there, 1234 with exponent -2 +
// 3 = 1, and the -9.999 before it is ignored. A refused status or an overload leaves unit and mode
// empty too, unlike the Metrix frames, which keep them.
INSTANTIATE_TEST_SUITE_P(Gdm705, DecodeTable, ::testing::ValuesIn(kGdm705), caseName);

// Apart from their type these frames are good: the same bytes decode under types 1 and 5 in the
// tables above. The empty reading therefore comes from the type alone.
const Case kNoDecoder[] = {
    {"TypeNone", 0, "DC -1.234  mV\r", 0, false, 0, 0, "", 0, 0},
    {"TypeSix", 6, "DC -1.234  mV\r", 4000, false, 0, 0, "", 0, 0},
    {"TypeNegative", -1, "AA-1.234mVD", 4000, false, 0, 0, "", 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Dispatch, DecodeTable, ::testing::ValuesIn(kNoDecoder), caseName);

// Covers the step from mantissa and exponent to a float: -1234 at -6, 20000 at -4 and 1234 at 1.
// The comparison allows for the last bits of rounding.
TEST(DecodeValue, IsTheSinglePrecisionProduct) {
  EXPECT_FLOAT_EQ(decode(meter::Metrix35, frameOf("DC -1.234  mV\r"), 2000).value(), -0.001234f);
  EXPECT_FLOAT_EQ(decode(meter::Metrix45, frameOf("DI   H      \r"), 20000).value(), 2.0f);
  EXPECT_FLOAT_EQ(decode(meter::Vc506, frameOf("RES 12.34 kOhm\r"), 4000).value(), 12340.0f);
}

// One and the same frame gives 2000 or 4000, so the level comes from the range passed in and not
// from the frame.
TEST(DecodeDispatch, MetrixThreeTypesUseTheirCountRange) {
  const Frame high = frameOf("LO   H       \r");
  EXPECT_EQ(decode(meter::Metrix35, high, countRangeOf(meter::Metrix35)).mantissa, 2000);
  EXPECT_EQ(decode(meter::Metrix375, high, countRangeOf(meter::Metrix375)).mantissa, 4000);
  EXPECT_EQ(
      decode(meter::Metrix45, frameOf("DI   H      \r"), countRangeOf(meter::Metrix45)).mantissa,
      20000);
}

// The frame sits between guard bytes; a decoder that reads past either end sees different guards
// in the two runs and gives different Readings. Under ASan the heap copy of exactly one frame
// catches the same fault directly.
struct Guarded {
  uint8_t before[32];
  Frame frame;
  uint8_t after[32];
};

// Compares field by field, as padding in the struct could differ between equal readings. The unit
// text is compared over its full array, so bytes left behind its terminator count as a difference
// as well.
bool sameReading(const Reading& a, const Reading& b) {
  return a.valid == b.valid && a.mantissa == b.mantissa && a.exponent == b.exponent &&
         std::memcmp(a.unitText, b.unitText, sizeof a.unitText) == 0 &&
         a.unitLetter == b.unitLetter && a.modeLetter == b.modeLetter;
}

// Decodes one frame from three places in memory and expects one result. It returns void because
// the fatal assertions need that; they leave only this function, so the caller has to look for a
// failure itself.
void checkFrame(int type, const Frame& f, std::mt19937& rng) {
  auto g1 = std::make_unique<Guarded>();
  auto g2 = std::make_unique<Guarded>();
  for (size_t i = 0; i < sizeof g1->before; ++i) {
    // Guards that decode as digits, points, overloads, prefixes and unit letters.
    static constexpr char kLures[] = "0123456789.-OLMKkmunp VAHz\r";
    g1->before[i] = g1->after[i] = static_cast<uint8_t>(kLures[rng() % (sizeof kLures - 1)]);
    g2->before[i] = g2->after[i] = static_cast<uint8_t>(rng());
    // A random byte may happen to equal the lure at the same place, which would hide a read there.
    // The complement always differs, so the two guards differ at every position.
    if (g2->before[i] == g1->before[i])
      g2->before[i] = g2->after[i] = static_cast<uint8_t>(~g1->before[i]);
  }
  g1->frame = f;
  g2->frame = f;
  const auto exact = std::make_unique<Frame>(f);
  const int32_t range = countRangeOf(type);

  const Reading r = decode(type, *exact, range);
  ASSERT_TRUE(sameReading(r, decode(type, g1->frame, range))) << "type " << type;
  ASSERT_TRUE(sameReading(r, decode(type, g2->frame, range))) << "type " << type;
  // Four letters at most, and strlen also relies on the terminator being there.
  ASSERT_LE(std::strlen(r.unitText), 4u);
  if (r.valid) {
    // Holds for logic levels too, where the text is empty and both sides are zero.
    ASSERT_EQ(r.unitLetter, r.unitText[0]) << "type " << type;
  }
  // Types without a decoder must give the default reading whatever the bytes are.
  if (type < meter::Metrix35 || type > meter::Gdm705) {
    ASSERT_TRUE(sameReading(r, Reading{}));
  }
}

TEST(DecodeBounds, StaysInsideTheFrameForAnyBytes) {
  // The fixed seed gives the same frames and guards in every run, so a failure can be repeated.
  std::mt19937 rng(20240611);
  std::vector<Frame> frames;
  Frame all{};
  for (int b :
       std::initializer_list<int>{0x00, 0xFF, 0x20, '0', '9', '.', '-', 'A', 'z', 'G', 'O', 'L'}) {
    all.fill(static_cast<uint8_t>(b));
    frames.push_back(all);
  }
  // Real frames with their terminators replaced by more text, and with mutations around them.
  const std::string_view seeds[] = {
      "DC -1.234  mV\r", "LO   H       \r", "OH  1.234MO \r",         "DC-1.2345mV \r",
      "DI F H      \r",  "DC -1.234 V\r",   "\0RES 12.34 kOhm\r"sv,   "TEMP 23.50 C\r",
      "FR 50.00 Hz\r",   "AA-1.234mVD",     "GA-9.999mVD   +12.34kOA"};
  for (std::string_view seed : seeds) {
    Frame f = frameOf(seed);
    frames.push_back(f);
    // Fills the rest of the frame, so that no zero behind the text can end a scan early. The nine
    // characters repeat, and the remainder never reaches the literal's own terminator.
    for (size_t i = seed.size(); i < f.size(); ++i) f[i] = static_cast<uint8_t>("1.kMOhmVA"[i % 9]);
    frames.push_back(f);
  }
  static constexpr char kAlphabet[] = "0123456789.-+ \rOLMKkmunpVAOhmHzXGNRBDCFIT\xFF";
  // Taken before the loop, which appends to the same vector; testing against the growing size
  // would never end. There are 34 frames here, 12 uniform ones and two for each of 11 seeds, so
  // 10200 mutated ones follow.
  const size_t seedFrames = frames.size();
  for (size_t k = 0; k < seedFrames; ++k) {
    for (int n = 0; n < 300; ++n) {
      // A copy, since the push_back below may move the vector's storage and leave a reference
      // dangling.
      Frame f = frames[k];
      for (int m = 1 + static_cast<int>(rng() % 6); m > 0; --m) {
        // One change in four takes any byte; the others take characters that mean something to a
        // decoder, so that many frames stay close to real ones and get past the first checks.
        const bool anyByte = rng() % 4 == 0;
        f[rng() % f.size()] = anyByte
                                  ? static_cast<uint8_t>(rng())
                                  : static_cast<uint8_t>(kAlphabet[rng() % (sizeof kAlphabet - 1)]);
      }
      frames.push_back(f);
    }
  }
  // Frames with no structure at all, for the paths that reject input.
  for (int n = 0; n < 2000; ++n) {
    Frame f;
    for (uint8_t& b : f) b = static_cast<uint8_t>(rng());
    frames.push_back(f);
  }

  for (const Frame& f : frames) {
    // Starts at -1 so that types without a decoder are run on every frame as well.
    for (int type = -1; type <= meter::Count; ++type) {
      checkFrame(type, f, rng);
      // Stops at the first bad frame; otherwise the same fault could be reported for thousands of
      // others.
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace vq
