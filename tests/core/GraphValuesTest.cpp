/*
 * Checks how graphValues turns the port readings of one sample into the values of its graphs. Each
 * source is first corrected by its own operator and value, then the sources are combined strictly
 * from left to right. A missing reading, an unusable source or a division by zero makes that graph
 * invalid without touching the others. Results go into the sample record itself, so old flags
 * there have to be overwritten.
 */
#include <gtest/gtest.h>

#include "EvaluationFakes.h"
#include "core/Evaluation.h"

namespace vq {
namespace {

using evaltest::graphOf;

// Ports 0..3 read 2, 3, 0 and 5; port 3 has no reading in the "missing" rows.
SampleRecord record(bool port3Valid = true) {
  SampleRecord r{};
  r.kind = entry::Sample;
  const float values[kPortCount] = {2.0f, 3.0f, 0.0f, 5.0f};
  for (int p = 0; p < kPortCount; ++p) {
    r.portValue[p] = values[p];
    r.portValid[p] = true;
  }
  r.portValid[3] = port3Valid;
  return r;
}

// Takes the graph by value and returns the changed copy, so calls can be wrapped around graphOf
// inside the table.
GraphRecord corrected(GraphRecord g, int k, int32_t correctionOp, float value) {
  g.correctionOp[k] = correctionOp;
  g.correction[k] = value;
  return g;
}

// value counts only when valid is true; an invalid graph's number is not compared.
struct Case {
  const char* name;
  GraphRecord graph;
  bool port3Valid;
  bool valid;
  float value;
};

TEST(GraphValues, Arithmetic) {
  GraphRecord freeSlot = graphOf(0);
  freeSlot.slotFree = true;
  // The readings are 2, 3, 0 and 5. "Left to right" gives (2 + 3) * 5 = 25, where operator
  // precedence would give 17. The correction of source 2 gives 2 * (3 + 1) = 8, not 7. A
  // correction that divides by 0 yields a valid 0, but dividing one source by another that is 0
  // makes the graph invalid.
  const Case cases[] = {
      {"source 1 alone", graphOf(0), true, true, 2.0f},
      {"free slot", freeSlot, true, false, 0},
      {"no source", graphOf(kNoSource), true, false, 0},
      {"negative source", graphOf(-1), true, false, 0},
      {"source 1 missing", graphOf(3), false, false, 0},
      {"correction +", corrected(graphOf(0), 0, op::Add, 0.5f), true, true, 2.5f},
      {"correction -", corrected(graphOf(0), 0, op::Sub, 0.5f), true, true, 1.5f},
      {"correction *", corrected(graphOf(0), 0, op::Mul, 4.0f), true, true, 8.0f},
      {"correction /", corrected(graphOf(0), 0, op::Div, 4.0f), true, true, 0.5f},
      {"correction / 0 gives 0", corrected(graphOf(0), 0, op::Div, 0.0f), true, true, 0.0f},
      {"s1 + s2", graphOf(0, op::Add, 1), true, true, 5.0f},
      {"s1 - s2", graphOf(0, op::Sub, 1), true, true, -1.0f},
      {"s1 * s2", graphOf(0, op::Mul, 1), true, true, 6.0f},
      {"s1 / s2", graphOf(1, op::Div, 0), true, true, 1.5f},
      {"s1 / zero reading", graphOf(0, op::Div, 2), true, false, 0},
      {"s1 / corrected to zero", corrected(graphOf(0, op::Div, 1), 1, op::Mul, 0.0f), true, false,
       0},
      {"s2 correction applies before combining",
       corrected(graphOf(0, op::Mul, 1), 1, op::Add, 1.0f), true, true, 8.0f},
      {"s2 missing", graphOf(0, op::Add, 3), false, false, 0},
      {"s2 no source", graphOf(0, op::Add, kNoSource), true, false, 0},
      {"left to right", graphOf(0, op::Add, 1, op::Mul, 3), true, true, 25.0f},
      {"op1 none, op2 adds s3", graphOf(0, op::None, kNoSource, op::Add, 3), true, true, 7.0f},
      {"s3 correction", corrected(graphOf(0, op::Add, 1, op::Sub, 3), 2, op::Div, 5.0f), true, true,
       4.0f},
      {"s3 division by zero", graphOf(0, op::Add, 1, op::Div, 2), true, false, 0},
      {"s3 missing", graphOf(0, op::Add, 1, op::Add, 3), false, false, 0},
      {"s3 unused when op2 none", graphOf(0, op::Add, 1, op::None, 3), false, true, 5.0f},
  };
  for (const Case& c : cases) {
    std::array<GraphRecord, kGraphCount> graphs{};
    graphs[0] = c.graph;
    SampleRecord r = record(c.port3Valid);
    r.graphValid[0] = !c.valid;  // must be overwritten either way
    graphValues(graphs, r);
    EXPECT_EQ(r.graphValid[0], c.valid) << c.name;
    if (c.valid) {
      // Exact comparison works because the readings, corrections and results in the table are all
      // representable in float.
      EXPECT_EQ(r.graphValue[0], c.value) << c.name;
    }
  }
}

// Graph 0 fails on its division, graphs 3 and 7 must still be computed (3 * 5 = 15 and 2), and the
// untouched slots are free and must come out invalid.
TEST(GraphValues, InvalidGraphDoesNotStopTheLaterOnes) {
  std::array<GraphRecord, kGraphCount> graphs{};
  graphs[0] = graphOf(0, op::Div, 2);  // divides by the zero reading
  graphs[3] = graphOf(1, op::Mul, 3);
  graphs[7] = graphOf(0);
  SampleRecord r = record();
  for (bool& v : r.graphValid) v = true;  // stale flags from an older entry in the slot
  graphValues(graphs, r);

  const bool expected[kGraphCount] = {false, false, false, true, false, false, false, true};
  for (int g = 0; g < kGraphCount; ++g) EXPECT_EQ(r.graphValid[g], expected[g]) << g;
  EXPECT_EQ(r.graphValue[3], 15.0f);
  EXPECT_EQ(r.graphValue[7], 2.0f);
}

TEST(GraphValues, ComputedInSinglePrecision) {
  // (2^24 + 1) + 1: each step rounds back to 2^24 in float, while double would give 2^24 + 2.
  std::array<GraphRecord, kGraphCount> graphs{};
  graphs[0] = graphOf(0, op::Add, 1, op::Add, 2);
  SampleRecord r{};
  r.portValue[0] = 16777216.0f;
  r.portValue[1] = 1.0f;
  r.portValue[2] = 1.0f;
  r.portValid[0] = r.portValid[1] = r.portValid[2] = true;
  graphValues(graphs, r);
  ASSERT_TRUE(r.graphValid[0]);
  // 2^24 + 2 is itself a float, so a sum carried in double would survive the final conversion and
  // fail here.
  EXPECT_EQ(r.graphValue[0], 16777216.0f);
}

}  // namespace
}  // namespace vq
