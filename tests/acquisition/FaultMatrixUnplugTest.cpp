// Fault matrix, a meter unplugged at the 1 s rate: the other meter goes on in every cycle, the
// texts name the port, and the meter plugged in again at its path is read again in the same run.
// The test calls the poll timer's tick again as soon as each cycle has been evaluated (the 1 s
// timer runs as well), so that the handful of cycles after the report take no more than moments.

#include <gtest/gtest.h>

#include "tests/acquisition/LiveFixture.h"

namespace vq {
namespace {

using acqtest::LiveFixture;
using acqtest::readingOfFrame;

struct UnplugCase {
  const char* name;
  int unplugged;  // port index; the other of ports 0 and 1 stays
};

class FaultMatrixUnplug : public LiveFixture, public ::testing::WithParamInterface<UnplugCase> {
 protected:
  // Runs until `done`, with a tick after every evaluation.
  bool runTicking(const std::function<bool()>& done, int seconds = 20) {
    int ticked = windows.evaluations;
    return runUntil(
        [&] {
          if (windows.evaluations != ticked) {
            ticked = windows.evaluations;
            acquisition.timerTick();
          }
          return done();
        },
        seconds);
  }
};

TEST_P(FaultMatrixUnplug, TheOtherMeterGoesOnInEveryCycleAndTheMeterIsReadAgainWhenItIsBack) {
  const int gone = GetParam().unplugged;
  const int stays = 1 - gone;
  SimulatedMeter& unplugged = addMeter(gone, "metrix35:value=1.25,fast=1", dir.file("com"));
  addMeter(stays, "metrix45:value=2.5,fast=1");
  const float goneValue = readingOfFrame(sims[gone]->options(), 1).value();
  const float staysValue = readingOfFrame(sims[stays]->options(), 1).value();
  ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 1; }));

  unplugged.disappear();
  ASSERT_TRUE(runTicking([&] { return windows.count<platform::msg::StatusBox>() >= 1; }, 30))
      << sampleCount() << " samples, " << windows.count<platform::msg::OutputError>()
      << " output errors";
  EXPECT_TRUE(acquisition.excused(gone));
  const int reports = windows.count<platform::msg::StatusBox>();
  const int atReport = sampleCount();

  // Once reported, the port holds no cycle back: no check of the monitor fails any more.
  ASSERT_TRUE(runTicking([&] { return sampleCount() >= atReport + 5; }));
  EXPECT_EQ(windows.count<platform::msg::StatusBox>(), reports);
  const std::vector<SampleRecord> all = samples();
  for (std::size_t i = static_cast<std::size_t>(atReport); i < all.size(); ++i) {
    EXPECT_TRUE(all[i].portValid[stays]) << i;
    EXPECT_FLOAT_EQ(all[i].portValue[stays], staysValue) << i;
    EXPECT_FALSE(all[i].portValid[gone]) << i;
  }

  // Plugged in again at its path: the timer opens it anew and it samples in the same run.
  ASSERT_TRUE(unplugged.reappear());
  const auto goneValid = [&] {
    const std::vector<SampleRecord> now = samples();
    return !now.empty() && now.back().portValid[gone];
  };
  ASSERT_TRUE(runTicking(goneValid));
  EXPECT_FALSE(acquisition.excused(gone));
  const SampleRecord back = samples().back();
  EXPECT_FLOAT_EQ(back.portValue[gone], goneValue);
  EXPECT_TRUE(back.portValid[stays]);
  EXPECT_TRUE(session.stop());

  const std::string number = std::to_string(gone + 1);
  EXPECT_GE(windows.count<platform::msg::OutputError>(), 1);
  for (const std::string& text : windows.texts<platform::msg::OutputError>())
    EXPECT_EQ(text, "Output error\nPort : " + number);
  for (const std::string& text : windows.texts<platform::msg::StatusBox>())
    EXPECT_EQ(text, "Inputerror\nPort : " + number);
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrixUnplug,
                         ::testing::Values(UnplugCase{"FirstPort", 0}, UnplugCase{"SecondPort", 1}),
                         [](const ::testing::TestParamInfo<UnplugCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vq
