// Fault matrix, the update rate: a saved rate that is none of the eight (the settings take any
// number for it). Start runs the timer with it or reports that it cannot, and nothing is left
// running or open either way.

#include <gtest/gtest.h>

#include "tests/acquisition/LiveFixture.h"
#include "tests/acquisition/ProcessCounts.h"

namespace vq {
namespace {

using acqtest::LiveFixture;
using acqtest::readingOfFrame;

struct RateCase {
  const char* name;
  int32_t rateMs;
  bool runs;    // false: the timer cannot start with it
  int samples;  // taken soon after Start (which polls at once)
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class FaultMatrixRate : public LiveFixture, public ::testing::WithParamInterface<RateCase> {};

TEST_P(FaultMatrixRate, StartRunsOrSaysNoTimerInitAndLeavesNothingBehind) {
  const RateCase& c = GetParam();
  addMeter(0, "metrix35:value=1.5,fast=1");
  addMeter(1, "gdm705:value=2.5,fast=1");
  rate = c.rateMs;
  const int descriptors = acqtest::descriptorCount();

  if (c.runs) {
    ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
    ASSERT_TRUE(runUntil([&] { return sampleCount() >= c.samples; }));
    EXPECT_TRUE(session.stop());
    for (const SampleRecord& s : samples())
      for (int p = 0; p < 2; ++p) {
        ASSERT_TRUE(s.portValid[p]);
        EXPECT_FLOAT_EQ(s.portValue[p], readingOfFrame(sims[p]->options(), 1).value());
      }
  } else {
    EXPECT_EQ(session.start(), StartResult::Failed);
    ASSERT_EQ(ui.messageBoxes().size(), 1u);
    EXPECT_EQ(ui.messageBoxes()[0].text, "No Timer init");
    EXPECT_FALSE(state.measurementRunning);
  }
  for (int p = 0; p < kPortCount; ++p) {
    EXPECT_TRUE(tables.ports[p].readerStopped) << p;
    EXPECT_FALSE(acquisition.readerActive(p)) << p;
    EXPECT_EQ(acquisition.connection(p), nullptr) << p;
  }
  EXPECT_EQ(acqtest::descriptorCount(), descriptors);

  // A rate from the menu mends it.
  session.rateCommand(1000);
  const int before = sampleCount();
  ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
  EXPECT_TRUE(runUntil([&] { return sampleCount() >= before + 2; }));
  EXPECT_TRUE(session.stop());
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrixRate,
                         ::testing::Values(RateCase{"Negative", -9999, false, 0},
                                           RateCase{"Zero", 0, false, 0},
                                           RateCase{"SevenMilliseconds", 7, true, 10},
                                           RateCase{"AboveTheSlowest", 99999, true, 1}),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vq
