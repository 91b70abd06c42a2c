/*
 * Checks that the frames built for the five simulated meter types carry the reading they were made
 * for. Most tests fill a SimOptions, let FrameSource turn it into bytes with frameAt, and read
 * those back through decodeSent. Where the expected result depends on the meter's ranges,
 * readingAt supplies what the display would show for the same frame number. One test compares the
 * bytes directly, and another calls the frame builders without a source to reach readings that do
 * not fit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Decoder.h"
#include "sim/FrameBuilder.h"
#include "sim/FrameSource.h"
#include "sim/MeterTraits.h"
#include "sim/ValueScaler.h"
#include "tests/sim/SimDecode.h"

namespace vq {
namespace {

using simtest::decodeSent;

// The value goes in as the waveform's offset and the other wave settings keep their defaults, so
// frame 1 carries the value itself.
SimOptions optionsFor(int type, const std::string& function, double value) {
  SimOptions o;
  o.meterType = type;
  o.function = function;
  o.wave.offset = value;
  return o;
}

// The frames the decoders were written against, byte for byte.
TEST(FrameBuilderTest, KnownFramesComeOutByteForByte) {
  struct Row {
    int type;
    std::string function;
    std::string unit;
    double value;
    std::string expected;
  };
  // The last frame is split into two literals because a hex escape takes in every hex digit that
  // follows: joined up, the two letters A would become part of the \x02 escape.
  const Row rows[] = {
      {1, "DC", "V", -0.001234, "DC -1.234  mV\r"},
      {2, "OH", "O", 1234.0, "OH  1.234KO  \r"},
      {3, "DC", "V", -1.2345, "DC-1.2345 V  \r"},
      {4, "DC", "V", -1.234, "DC -1.234 V\r"},
      {4, "RES", "Ohm", 12340.0, "RES 12.34 kOhm\r"},
      {5, "DC", "V", 0.5,
       std::string("\x02"
                   "AA 0.500 VD             \x03")},
  };
  for (const Row& r : rows) {
    SimOptions o = optionsFor(r.type, r.function, r.value);
    o.unit = r.unit;
    EXPECT_EQ(FrameSource(o).frameAt(1), r.expected) << r.type << " " << r.value;
  }
}

// Every function of every meter type, across signs, decades and the ends of the counts: the frame
// decodes to the value within half a display step, with the unit and mode it was built for.
TEST(FrameBuilderTest, EveryFunctionDecodesToItsValueUnitAndMode) {
  const double values[] = {0.0,    1.0,    -1.0,   0.001234, -0.5,    1.999,   3.999,
                           19.99,  199.95, 1234.0, -19999.0, 12345.0, 1.5e6,   -2.2e6,
                           4.7e-9, 33e-9,  0.1,    999.9,    1e-3,    -7.5e-6, 1.5e-12};
  // Counts the readings that were really compared, as overloads and skipped functions leave the
  // loop early.
  int checked = 0;
  for (int type = 1; type <= 5; ++type) {
    const MeterTraits& t = *meterTraits(type);
    for (const SimFunction& f : t.functions) {
      // LO sends logic levels instead of a measured value; they have their own test below.
      if (std::string(f.name) == "LO") continue;
      for (double v : values) {
        SimOptions o = optionsFor(type, f.name, v);
        o.finestExponent = -12;
        const FrameSource source(o);
        const DisplayReading shown = source.readingAt(1);
        const std::string sent = source.frameAt(1);
        const Reading got = decodeSent(type, sent);
        const std::string where =
            std::string(t.key) + " " + f.name + " " + std::to_string(v) + " [" + sent + "]";
        // Whether a value fits depends on the type and function, so the source's own reading
        // decides which check applies. An overload must be refused by the decoder.
        if (shown.kind == DisplayReading::Kind::Overload) {
          EXPECT_FALSE(got.valid) << where;
          continue;
        }
        ASSERT_TRUE(got.valid) << where;
        EXPECT_LT(shown.magnitude, t.counts) << where;
        // The value of one unit in the last displayed digit. For -1.234 mV it is 10^(-3 - 3), or
        // 0.000001 V, so the decoded value may be off by 0.0000005 V.
        const double step = std::pow(10.0, prefixExponent(shown.prefix) - shown.decimals);
        // The tiny factor above one leaves room for floating-point error when a value lies exactly
        // between two display steps.
        EXPECT_NEAR(got.mantissa * std::pow(10.0, got.exponent), v, step / 2 * (1 + 1e-9)) << where;
        // Types 1 to 4 decode a frequency with the unit letter X; type 5 keeps the first letter of
        // the function's default unit.
        const bool frequencyX = std::string(f.name) == "FR" && type != 5;
        EXPECT_EQ(got.unitLetter, frequencyX ? 'X' : f.defaultUnit[0]) << where;
        const char mode = std::string(f.name) == "blank" ? ' ' : f.name[0];
        EXPECT_EQ(got.modeLetter, mode) << where;
        ++checked;
      }
    }
  }
  // Without this the test would still pass if nearly every value turned into an overload.
  EXPECT_GT(checked, 500);
}

TEST(FrameBuilderTest, ValuesBeyondEveryRangeSendAnOverloadThatDoesNotDecode) {
  for (int type = 1; type <= 5; ++type) {
    for (const SimFunction& f : meterTraits(type)->functions) {
      if (std::string(f.name) == "LO") continue;
      SimOptions o = optionsFor(type, f.name, 5e12);
      const FrameSource source(o);
      ASSERT_EQ(source.readingAt(1).kind, DisplayReading::Kind::Overload);
      const std::string sent = source.frameAt(1);
      EXPECT_FALSE(decodeSent(type, sent).valid) << type << " " << f.name << " [" << sent << "]";
      // Type 4 frames vary in length with their text, so only the others have a size to check: 14
      // bytes, or 24 between a start and an end byte for type 5.
      if (type != 4) {
        EXPECT_EQ(sent.size(), type == 5 ? 26u : 14u);
      }
    }
  }
}

// A digit field too small for the reading must not come out as a different number.
TEST(FrameBuilderTest, ReadingsTheFieldCannotHoldBecomeOverloads) {
  // The builders are called directly here, because the reading is meant to be one that does not
  // fit the frame.
  DisplayReading r;
  r.magnitude = 12345;  // five digits on four-digit meters
  EXPECT_FALSE(decodeSent(1, buildMetrix3Frame(r)).valid);
  EXPECT_FALSE(decodeSent(4, buildVc506Frame(r)).valid);
  EXPECT_FALSE(decodeSent(5, buildGdm705Frame(r)).valid);
  // This magnitude fits the digit field, so the prefix alone is to blame for the overload. The
  // last line shows that another builder accepts the same reading.
  r.magnitude = 123;
  r.prefix = 'p';  // not among the Metrix 3 prefixes
  EXPECT_FALSE(decodeSent(1, buildMetrix3Frame(r)).valid);
  EXPECT_TRUE(decodeSent(3, buildMetrix45Frame(r)).valid);
}

// L gives zero, H the full count and M half of it: 4000 and 2000 for type 2, and 20000 and 10000
// with exponent -4 for type 3. The level R must not decode at all.
TEST(FrameBuilderTest, LogicLevelsDecodeToZeroHalfAndFullCounts) {
  struct Row {
    int type;
    char level;
    bool valid;
    int32_t mantissa;
    int32_t exponent;
  };
  const Row rows[] = {
      {1, 'L', true, 0, 0},      {1, 'H', true, 2000, 0},   {1, 'M', true, 1000, 0},
      {2, 'H', true, 4000, 0},   {2, 'M', true, 2000, 0},   {3, 'L', true, 0, -4},
      {3, 'H', true, 20000, -4}, {3, 'M', true, 10000, -4}, {3, 'R', false, 0, 0},
  };
  for (const Row& r : rows) {
    SimOptions o;
    o.meterType = r.type;
    o.logic = std::string(1, r.level);
    const Reading got = decodeSent(r.type, FrameSource(o).frameAt(1));
    EXPECT_EQ(got.valid, r.valid) << r.type << r.level;
    if (!r.valid) continue;
    EXPECT_EQ(got.mantissa, r.mantissa) << r.type << r.level;
    EXPECT_EQ(got.exponent, r.exponent) << r.type << r.level;
    EXPECT_EQ(got.modeLetter, 'L');
  }
}

TEST(FrameBuilderTest, VcLeadingNulAndGdmSecondFieldGiveTheSameReading) {
  SimOptions vc = optionsFor(4, "TEMP", -12.5);
  const Reading plain = decodeSent(4, FrameSource(vc).frameAt(1));
  // Set only after the plain frame was read, so the two frames differ in nothing but the leading
  // NUL.
  vc.leadingNul = true;
  const std::string withNul = FrameSource(vc).frameAt(1);
  ASSERT_EQ(withNul[0], '\0');
  const Reading nul = decodeSent(4, withNul);
  ASSERT_TRUE(plain.valid);
  EXPECT_EQ(nul.mantissa, plain.mantissa);
  EXPECT_EQ(nul.exponent, plain.exponent);
  EXPECT_STREQ(nul.unitText, "C");

  SimOptions gdm = optionsFor(5, "AC", 2.5);
  // With this status the reading is expected in the second field. The frame's start byte shifts
  // the index by one, so position 14 is found at 15.
  gdm.status0 = 'G';
  const std::string sent = FrameSource(gdm).frameAt(1);
  EXPECT_EQ(sent.substr(15, 9), " 2.500 VA");  // positions 14..22 of the 24 bytes
  const Reading g = decodeSent(5, sent);
  ASSERT_TRUE(g.valid);
  EXPECT_EQ(g.mantissa, 2500);
  EXPECT_EQ(g.exponent, -3);
  EXPECT_EQ(g.modeLetter, 'A');
}

}  // namespace
}  // namespace vq
