/*
 * Checks how rebuildUnitTexts builds a graph's unit text from the accepted unit and mode letters
 * of its source ports and the operations between them. Every case fills a fresh Tables, calls
 * rebuildUnitTexts once and reads the text back. Combinations with no known unit give "?", and a
 * separate copy of the frames decides between the two Fahrenheit texts.
 */
#include <gtest/gtest.h>

#include <string>

#include "EvaluationFakes.h"
#include "core/Evaluation.h"

namespace vq {
namespace {

using evaltest::graphOf;

struct Case {
  const char* units;  // accepted unit letter of ports 0..3
  char mode0;         // accepted mode letter of port 0
  GraphRecord graph;
  const char* text;
};

TEST(RebuildUnitTexts, CombinationRules) {
  // Sources combine from left to right: for "VVVA", V times V gives V², a further V as factor
  // gives V³, and adding V instead keeps V². With mode 'A' on port 0 the first character is kept
  // and ~ follows, so OHM becomes "O~" and V³ becomes "V~". The escapes \260, \xB2 and \xB3 are
  // the Latin-1 degree sign, square and cube.
  const Case cases[] = {
      {"VAOV", 'D', graphOf(0), "V"},
      {"OAOV", 'D', graphOf(0), "OHM"},
      {"XAOV", 'D', graphOf(0), "Hz"},
      {"CAOV", 'D', graphOf(0), "\260C"},
      {"FAOV", 'D', graphOf(0), "F"},  // not a GDM 705
      {"VAOV", 'A', graphOf(0), "V~"},
      {"OAOV", 'A', graphOf(0), "O~"},
      {"VAOV", 'D', graphOf(kNoSource), ""},
      // + and -
      {"VAOV", 'D', graphOf(0, op::Add, 3), "V"},
      {"VAOV", 'D', graphOf(0, op::Sub, 1), "?"},
      // *
      {"VAOV", 'D', graphOf(0, op::Mul, 3), "V\xB2"},
      {"VAOV", 'D', graphOf(0, op::Mul, 1), "W"},
      {"AVOV", 'D', graphOf(0, op::Mul, 1), "W"},
      {"OAOV", 'D', graphOf(0, op::Mul, 1), "V"},
      {"AOOV", 'D', graphOf(0, op::Mul, 1), "V"},
      {"VOOV", 'D', graphOf(0, op::Mul, 1), "?"},
      {"VAOV", 'A', graphOf(0, op::Mul, 1), "W~"},
      // /
      {"VAOV", 'D', graphOf(0, op::Div, 3), " "},
      {"VAOV", 'D', graphOf(0, op::Div, 1), "O"},
      {"OVOV", 'D', graphOf(0, op::Div, 1), "1/A"},
      {"AVOV", 'D', graphOf(0, op::Div, 1), "S"},
      {"AOOV", 'D', graphOf(0, op::Div, 1), "?"},
      {"VAOV", 'D', graphOf(0, op::Div, kNoSource), "?"},
      // third source
      {"VVVA", 'D', graphOf(0, op::Mul, 1, op::Mul, 2), "V\xB3"},
      {"VVVA", 'D', graphOf(0, op::Mul, 1, op::Add, 2), "V\xB2"},
      {"VVVA", 'D', graphOf(0, op::Add, 1, op::Mul, 2), "?"},  // not a square
      {"VVAA", 'D', graphOf(0, op::Mul, 1, op::Mul, 2), "?"},
      {"VVVA", 'D', graphOf(0, op::Mul, 1, op::Div, 2), "?"},
      {"VAOV", 'D', graphOf(0, op::Div, 1, op::Add, 2), "O"},  // L is now 'O'
      {"VAOV", 'D', graphOf(0, op::Mul, 1, op::Sub, 2), "?"},
      {"VAOV", 'D', graphOf(0, op::None, kNoSource, op::Add, 3), "V"},
      {"VAOV", 'D', graphOf(0, op::None, kNoSource, op::Add, 1), "?"},
      {"VVVA", 'A', graphOf(0, op::Mul, 1, op::Mul, 2), "V~"},
  };
  for (const Case& c : cases) {
    Tables tables;
    for (int p = 0; p < kPortCount; ++p) tables.ports[p].unitCode[0] = c.units[p];
    tables.ports[0].modeCode[0] = c.mode0;
    tables.graphs[2] = c.graph;
    rebuildUnitTexts(tables, {});
    EXPECT_EQ(std::string(tables.graphs[2].unitText), c.text)
        << c.units << " op1 " << c.graph.operation[0] << " op2 " << c.graph.operation[1];
  }
}

TEST(RebuildUnitTexts, FahrenheitOnlyForGdm705FrameFromThisRun) {
  struct FCase {
    int8_t meterType;
    char firstByteOfCopy;
    const char* text;
  };
  const FCase cases[] = {
      {meter::Gdm705, 'O', "\260F"},
      {meter::Gdm705, 'A', "F"},
      {meter::Vc506, 'O', "F"},
  };
  for (const FCase& c : cases) {
    Tables tables;
    tables.ports[1].meterType = c.meterType;
    tables.ports[1].unitCode[0] = 'F';
    tables.ports[1].frame[0] = 'Q';  // the port's own frame may already hold the next one
    tables.graphs[0] = graphOf(1);
    std::array<Frame, kPortCount> frames{};
    // The first byte of the copy decides on a GDM 705: 'O' gives the text with the degree sign,
    // 'A' the plain F.
    frames[1][0] = static_cast<uint8_t>(c.firstByteOfCopy);
    rebuildUnitTexts(tables, frames);
    EXPECT_STREQ(tables.graphs[0].unitText, c.text) << int(c.meterType) << c.firstByteOfCopy;
  }
}

TEST(RebuildUnitTexts, FreeSlotsKeepTheirText) {
  Tables tables;
  tables.ports[0].unitCode[0] = 'V';
  tables.graphs[0] = graphOf(0);
  // Set after the assignment, which replaces the whole record.
  tables.graphs[0].slotFree = true;
  std::strcpy(tables.graphs[0].unitText, "old");
  tables.graphs[5] = graphOf(0);
  rebuildUnitTexts(tables, {});
  EXPECT_STREQ(tables.graphs[0].unitText, "old");
  // Graph 5 has the same source and shows that the pass did run, so graph 0 kept its old text
  // because its slot is free.
  EXPECT_STREQ(tables.graphs[5].unitText, "V");
}

}  // namespace
}  // namespace vq
