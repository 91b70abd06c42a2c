// The poll timer's tick, and the readers' hand-over of a cycle, on fake ports.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/Evaluation.h"
#include "displays/WindowId.h"
#include "tests/acquisition/MeasurementFixture.h"

namespace vq {
namespace {

using acqtest::FakeSerialPort;

struct PollTimerTest : acqtest::MeasurementFixture {
  static bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    return done();
  }
  void runWith(std::initializer_list<std::pair<int, int>> ports) {
    for (auto [port, type] : ports) {
      assign(port, type);
      acquisition.setConnection(port, fakes[port]);
    }
    acquisition.beginRun();
    state.measurementRunning = true;
  }
};

TEST_F(PollTimerTest, Gdm705IsOnlyWokenNeverWrittenTo) {
  runWith({{0, meter::Gdm705}, {2, meter::Gdm705}});
  tables.ports[0].answered = true;
  state.lastPollTimeMs = 0;
  acquisition.timerTick();
  EXPECT_EQ(fakes[0]->written(), "");
  EXPECT_EQ(fakes[2]->written(), "");
  EXPECT_TRUE(acquisition.pollEvent(0).isSet());
  EXPECT_TRUE(acquisition.pollEvent(2).isSet());
  EXPECT_FALSE(tables.ports[0].answered);
  EXPECT_FALSE(tables.ports[0].pollPending);
  EXPECT_TRUE(state.monitorEvent.isSet());
  EXPECT_NE(state.lastPollTimeMs, 0);
}

TEST_F(PollTimerTest, PortsWithAReadUnderwayOrAFrameWaitingAreSkipped) {
  runWith({{0, meter::Metrix35}, {1, meter::Vc506}, {2, meter::Metrix45}});
  tables.ports[0].pollPending = true;
  tables.ports[1].frameReady = true;
  tables.ports[1].answered = true;
  acquisition.timerTick();
  EXPECT_TRUE(tables.ports[1].answered);
  EXPECT_FALSE(acquisition.pollEvent(0).isSet());
  EXPECT_FALSE(acquisition.pollEvent(1).isSet());
  // Port 3's reader is asked for a poll; it writes the poll byte itself.
  EXPECT_TRUE(tables.ports[2].pollPending);
  EXPECT_TRUE(acquisition.pollEvent(2).isSet());
  EXPECT_FALSE(acquisition.pollEvent(3).isSet());
  for (int p = 0; p < kPortCount; ++p) EXPECT_EQ(fakes[p] ? fakes[p]->written() : "", "") << p;
  // The monitor watches the cycle that is still outstanding.
  EXPECT_TRUE(state.monitorEvent.isSet());
}

// The readers write the polls: each discards what waits on its line first, so that a late or
// doubled answer of an earlier poll is not taken for this one.
TEST_F(PollTimerTest, EachReaderDiscardsWhatWaitsThenWritesItsPoll) {
  runWith({{0, meter::Metrix35}, {1, meter::Vc506}});
  acquisition.start();
  fakes[1]->watchEventChar();
  acquisition.startReader(0);
  acquisition.startReader(1);
  fakes[0]->feed("DC -9.999  V \r");  // the late answer of a poll before
  fakes[1]->feed("DC  9.999  V\r");
  acquisition.timerTick();
  ASSERT_TRUE(
      waitUntil([&] { return bus.count<platform::msg::Evaluate>(WindowId::MainFrame) == 1; }));
  EXPECT_EQ(fakes[0]->written(), "D");
  EXPECT_EQ(fakes[1]->written(), "D");
  EXPECT_EQ(fakes[0]->discards(), 1);
  EXPECT_EQ(std::string(tables.ports[0].frame.begin(), tables.ports[0].frame.begin() + 14),
            "DC -1.234  V \r");
  EXPECT_EQ(std::string(tables.ports[1].frame.begin(), tables.ports[1].frame.begin() + 13),
            "DC  1.234  V\r");
  EXPECT_TRUE(acquisition.shutdown());
}

TEST_F(PollTimerTest, SevenFailedWritesGiveAnOutputErrorNamingThePortAndTheOthersArePolled) {
  runWith({{0, meter::Metrix35}, {1, meter::Metrix35}, {2, meter::Metrix35}});
  acquisition.start();
  for (int p : {0, 1, 2}) acquisition.startReader(p);
  fakes[0]->failWrites(7);
  acquisition.timerTick();
  ASSERT_TRUE(waitUntil([&] { return !bus.posted(WindowId::ChartView).empty(); }));
  EXPECT_FALSE(tables.ports[0].writeOk);
  EXPECT_TRUE(waitUntil([&] { return !tables.ports[0].pollPending; }));
  for (int p : {1, 2}) {
    EXPECT_TRUE(waitUntil([&] { return tables.ports[p].frameReady.load(); })) << p;
    EXPECT_EQ(fakes[p]->written(), "D") << p;
  }
  const auto posted = bus.posted(WindowId::ChartView);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], platform::Message(platform::msg::OutputError{"Output error\nPort : 1"}));

  acquisition.timerTick();  // the next tick tries again
  EXPECT_TRUE(waitUntil([&] { return fakes[0]->written() == "D"; }));
  EXPECT_TRUE(acquisition.shutdown());
}

TEST_F(PollTimerTest, ATickAfterTheMeasurementEndedTouchesNothing) {
  runWith({{0, meter::Metrix35}});
  state.measurementRunning = false;  // a timer that Stop could not kill
  acquisition.timerTick();
  EXPECT_EQ(fakes[0]->written(), "");
  EXPECT_FALSE(acquisition.pollEvent(0).isSet());
  EXPECT_TRUE(bus.records().empty());
}

TEST_F(PollTimerTest, SixFailedWritesStillPoll) {
  runWith({{0, meter::Metrix35}});
  acquisition.start();
  acquisition.startReader(0);
  fakes[0]->failWrites(6);
  acquisition.timerTick();
  EXPECT_TRUE(waitUntil([&] { return tables.ports[0].frameReady.load(); }));
  EXPECT_EQ(fakes[0]->written(), "D");
  EXPECT_TRUE(bus.posted(WindowId::ChartView).empty());
  EXPECT_TRUE(acquisition.shutdown());
}

// The readers against meters that answer at once, so that they finish their frames at nearly the
// same moment: every cycle must be completed by exactly one of them.
TEST_F(PollTimerTest, EachCycleIsHandedInOnceWithEveryFrame) {
  runWith({{0, meter::Metrix35}, {1, meter::Metrix45}, {2, meter::Vc506}, {3, meter::Gdm705}});
  // The GDM 705 keeps sending; give it a frame for every cycle.
  const std::string gdm = std::string("\x02") + "AA0012340V  DC  0001    " + "\x03";
  acquisition.start();
  for (int p = 0; p < kPortCount; ++p) {
    if (tables.ports[p].meterType == meter::Vc506 || tables.ports[p].meterType == meter::Gdm705)
      fakes[p]->watchEventChar();
    acquisition.startEvent(p).set();
  }

  constexpr int kCycles = 200;
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    fakes[3]->feed(gdm);
    acquisition.timerTick();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (bus.count<platform::msg::Evaluate>(WindowId::MainFrame) < cycle &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_EQ(bus.count<platform::msg::Evaluate>(WindowId::MainFrame), cycle);
    ASSERT_TRUE(framesReadyForEvaluation(tables));
    EXPECT_EQ(tables.ports[0].frame[0], 'D');
    EXPECT_EQ(tables.ports[2].frame[0], 'D');
    EXPECT_EQ(tables.ports[3].frame[0], 'A');
    for (PortRecord& port : tables.ports) port.frameReady.store(false);  // as the evaluation
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(bus.count<platform::msg::Evaluate>(WindowId::MainFrame), kCycles);
  EXPECT_EQ(acquisition.cyclesCompleted(), static_cast<uint64_t>(kCycles));
  EXPECT_TRUE(acquisition.shutdown());
}

// Stop signals every port's poll event, and a reader that was not reading keeps that signal. A
// port that has a meter in the next run must still wait for that run's first poll: a Metrix read
// without one leaves an extra answer queued, and its values lag a poll behind.
TEST_F(PollTimerTest, AReaderStartedAfterAStopWaitsForTheFirstPoll) {
  runWith({{0, meter::Metrix35}});
  acquisition.start();
  acquisition.startReader(0);
  acquisition.requestStop();
  ASSERT_TRUE(acquisition.awaitStopped());
  acquisition.closeConnections();
  ASSERT_TRUE(acquisition.pollEvent(1).isSet());  // its reader waits for a start, not a poll

  state.stopRequested = false;
  runWith({{0, meter::Metrix35}, {1, meter::Metrix35}});
  acquisition.startReader(0);
  acquisition.startReader(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(fakes[1]->written(), "");
  EXPECT_FALSE(tables.ports[1].frameReady);

  acquisition.timerTick();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (bus.count<platform::msg::Evaluate>(WindowId::MainFrame) < 1 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  EXPECT_EQ(bus.count<platform::msg::Evaluate>(WindowId::MainFrame), 1);
  EXPECT_EQ(fakes[0]->written(), "D");
  EXPECT_EQ(fakes[1]->written(), "D");
  EXPECT_TRUE(tables.ports[1].frameReady);
  EXPECT_TRUE(acquisition.shutdown());
}

// At a fast rate the reader that completes a cycle polls again shortly after the evaluation. A
// port the timer polled in between already has its poll: a second one would make the meter answer
// twice, and the reader would take a line that begins inside the second answer.
TEST_F(PollTimerTest, AtAFastRateAPollTheTimerSentIsNotSentAgainByTheNextCycle) {
  runWith({{0, meter::Metrix35}, {1, meter::Metrix35}});
  state.updateRateMs = 250;
  acquisition.start();
  acquisition.startReader(0);  // port 1 has no reader: its poll stays unanswered
  tables.ports[1].frameReady = true;
  state.lastPollTimeMs = 0;  // no pacing pause before the evaluation
  acquisition.timerTick();
  auto waitFor = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    return done();
  };
  ASSERT_TRUE(
      waitFor([&] { return bus.count<platform::msg::Evaluate>(WindowId::MainFrame) == 1; }));
  // The evaluation, and a timer tick before the reader's next poll (it waits 50 ms for that).
  for (PortRecord& port : tables.ports) port.frameReady.store(false);
  acquisition.timerTick();
  const int64_t ticked = state.lastPollTimeMs.load();
  ASSERT_TRUE(waitFor([&] { return state.lastPollTimeMs.load() != ticked; }));
  // Port 2 has no reader to write its poll: its one request stays outstanding, and the next
  // cycle asks no second time.
  EXPECT_EQ(fakes[1]->written(), "");
  EXPECT_TRUE(tables.ports[1].pollPending);
  EXPECT_EQ(fakes[0]->written(), "DD");
  EXPECT_TRUE(acquisition.shutdown());
}

TEST_F(PollTimerTest, ShutdownEndsReadersWaitingForStartAndForPolls) {
  runWith({{1, meter::Metrix35}});
  acquisition.start();
  acquisition.startEvent(1).set();  // this reader waits for a poll, the others for a start
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(acquisition.shutdown());
  for (int p = 0; p < kPortCount; ++p) {
    EXPECT_TRUE(tables.ports[p].readerEnded);
    EXPECT_FALSE(acquisition.readerThreadRuns(p));
  }
  EXPECT_TRUE(state.monitorEnded);
}

}  // namespace
}  // namespace vq
