// The rate commands, their texts and enabling, and setUpdateRate during a measurement.

#include <gtest/gtest.h>

#include "displays/WindowId.h"
#include "tests/acquisition/MeasurementFixture.h"

namespace vq {
namespace {

using acqtest::MeasurementFixture;
using platform::Answer;

struct UpdateRateTest : MeasurementFixture {
  // A running measurement on COM1 (Metrix) and COM2 (GDM 705), as Start leaves it.
  void run() {
    assign(0, meter::Metrix35);
    assign(1, meter::Gdm705);
    graph(0, 0, 1);
    ASSERT_EQ(session.start(), StartResult::Running);
    tables.ports[0].pollPending = false;  // as its reader leaves it after the first read
    bus.clear();
    ui.clearRecords();
  }
  std::vector<platform::Message> chartUpdates() const {
    std::vector<platform::Message> updates;
    for (const auto& r : bus.records())
      if (r.target == WindowId::ChartView && platform::isViewUpdate(r.message))
        updates.push_back(r.message);
    return updates;
  }
};

TEST_F(UpdateRateTest, StatusTextsOfEveryRate) {
  const char* expected[] = {"Updaterate : max      ",  "Updaterate : 0,5 sec  ",
                            "Updaterate : 1,0 sec  ",  "Updaterate : 2,0 sec  ",
                            "Updaterate : 5,0 sec  ",  "Updaterate : 10,0 sec  ",
                            "Updaterate : 20,0 sec  ", "Updaterate : 60,0 sec  "};
  for (Language lang : {Language::German, Language::English}) {
    catalogue.applyLanguage(lang);
    for (std::size_t i = 0; i < kRateRows.size(); ++i)
      EXPECT_EQ(rateStatusText(catalogue, kRateRows[i].ms), expected[i]);
  }
  EXPECT_EQ(rateStatusText(catalogue, 1234), "");
  EXPECT_EQ(rateRowOfCommand(32776)->ms, 2000);
}

TEST_F(UpdateRateTest, TheRateAlreadySetChangesNothing) {
  session.rateCommand(1000);
  EXPECT_TRUE(ui.statusHistory().empty());
  EXPECT_EQ(tables.ring.count(), 1);
}

TEST_F(UpdateRateTest, WhileIdleOnlyTheRateTextAndGridChange) {
  session.rateCommand(2000);
  EXPECT_EQ(rate, 2000);
  EXPECT_EQ(state.updateRateMs, 2000);
  EXPECT_EQ(ui.statusText(1), "Updaterate : 2,0 sec  ");
  EXPECT_EQ(timeAxis.minorGridMinutes, 2);
  EXPECT_EQ(timeAxis.majorGridMinutes, 5);
  EXPECT_EQ(tables.ring.count(), 1);
  EXPECT_TRUE(timer.startedPeriods().empty());
  EXPECT_TRUE(bus.records().empty());
}

TEST_F(UpdateRateTest, DuringAMeasurementANewSeriesBeginsAtTheNewRate) {
  run();
  std::string error;
  ASSERT_TRUE(recorder.open("/rec.CMM", error));
  tables.ports[0].frameReady = true;  // read, not yet evaluated: dropped
  tables.ports[1].answered = true;
  const int before = tables.ring.count();

  session.rateCommand(60000);
  EXPECT_EQ(timer.periodMs(), 60000);
  EXPECT_TRUE(timer.running());
  EXPECT_EQ(state.updateRateMs, 60000);
  EXPECT_EQ(timeAxis.minorGridMinutes, 20);
  EXPECT_EQ(timeAxis.majorGridMinutes, 60);
  ASSERT_EQ(tables.ring.count(), before + 1);
  const SampleRecord& marker = tables.ring.entry(before);
  EXPECT_EQ(marker.kind, entry::Marker);
  EXPECT_EQ(marker.markerInterval(), 60000);
  EXPECT_EQ(chartUpdates(),
            (std::vector<platform::Message>{platform::msg::RateMarker{}, platform::msg::Redraw{}}));
  // Every meter's reader asked for a poll at once, the fresh cycle without old frames.
  EXPECT_TRUE(tables.ports[0].pollPending);
  EXPECT_TRUE(acquisition.pollEvent(0).isSet());
  EXPECT_FALSE(tables.ports[1].pollPending);
  EXPECT_TRUE(acquisition.pollEvent(1).isSet());
  EXPECT_FALSE(tables.ports[0].frameReady);
  EXPECT_FALSE(tables.ports[1].answered);
  EXPECT_TRUE(state.monitorEvent.isSet());
  // The recording learns the new rate.
  const std::string file = files.content("/rec.CMM");
  ASSERT_EQ(file.rfind("U ", 0), 0u);
  EXPECT_EQ(file.substr(file.size() - 7), " 60000\n");
  EXPECT_TRUE(recorder.recordHeaderWritten());
}

TEST_F(UpdateRateTest, TimerRestartFailureAsksRetryOrCancel) {
  run();
  const int before = tables.ring.count();
  timer.failStarts(1);
  ui.queueAnswer(Answer::Cancel);
  session.rateCommand(5000);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "Error init timer");
  EXPECT_EQ(ui.messageBoxes()[0].buttons, platform::Buttons::RetryCancel);
  EXPECT_EQ(tables.ring.count(), before);
  EXPECT_FALSE(timer.running());

  timer.failStarts(1);
  ui.queueAnswer(Answer::Retry);
  session.rateCommand(10000);
  EXPECT_EQ(tables.ring.count(), before + 1);  // goes on without a running timer
  EXPECT_FALSE(timer.running());
}

// The rate has changed whether a meter takes its poll or not: the ring and the recording must say
// so, or the samples that follow would carry the old interval. The port's reader reports the
// output error (PollTimerTest).
TEST_F(UpdateRateTest, ANewSeriesBeginsAlsoWhenAPollCannotBeWritten) {
  run();
  const int before = tables.ring.count();
  fakes[0]->failWrites(7);
  session.rateCommand(500);
  EXPECT_EQ(chartUpdates(),
            (std::vector<platform::Message>{platform::msg::RateMarker{}, platform::msg::Redraw{}}));
  ASSERT_EQ(tables.ring.count(), before + 1);
  EXPECT_EQ(tables.ring.entry(before).markerInterval(), 500);
}

TEST_F(UpdateRateTest, CheckMarksAndEnabling) {
  rate = 500;
  for (const RateRow& row : kRateRows) {
    EXPECT_EQ(session.rate().checked(row.ms), row.ms == 500);
    EXPECT_EQ(session.rate().enabled(row.ms), row.ms != 500);
  }
  playing = true;
  for (const RateRow& row : kRateRows) EXPECT_FALSE(session.rate().enabled(row.ms));
}

}  // namespace
}  // namespace vq
