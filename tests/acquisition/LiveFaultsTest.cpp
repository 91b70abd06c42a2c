// End to end: several meters and rates, the fast rates' self-pacing, meters that go silent, send
// garbage or split frames, or are unplugged, and Stop and shutdown while readers wait.

#include <gtest/gtest.h>

#include <thread>

#include "tests/PrintLanguage.h"
#include "tests/acquisition/LiveFixture.h"

namespace vq {
namespace {

using acqtest::LiveFixture;
using acqtest::readingOfFrame;

// Counts the lines that begin with the prefix; the same letters further along a line do not count.
// An unreadable recording arrives as an empty string and gives 0.
int countLines(const std::string& file, const std::string& prefix) {
  int n = 0;
  std::istringstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) ++n;
  return n;
}

TEST_F(LiveFixture, FourMetersAtTheFastestRateThenAtOneSecond) {
  addMeter(0, "metrix35:value=1.111");
  addMeter(1, "metrix45:value=2.2222");
  addMeter(2, "vc506:value=3.33");
  addMeter(3, "gdm705:value=4.444");
  rate = 250;
  const std::string file = dir.file("four.CMM");
  std::string error;
  ASSERT_TRUE(recorder.open(file, error)) << error;
  ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 8; }));

  session.rateCommand(1000);
  const int before = sampleCount();
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= before + 3; }));
  EXPECT_TRUE(session.stop());

  for (const SampleRecord& s : samples())
    for (int p = 0; p < kPortCount; ++p) {
      EXPECT_TRUE(s.portValid[p]) << p;
      EXPECT_FLOAT_EQ(s.portValue[p], readingOfFrame(sims[p]->options(), 1).value()) << p;
    }
  // Each series has one interval: the last marker holds the new rate.
  int lastMarker = -1;
  // Later markers overwrite earlier ones, so the loop ends on the one nearest the end of the ring.
  // -1 means none was found, and the assertion below stops the test before it is used as an index.
  for (int k = 0; k < tables.ring.count(); ++k)
    if (tables.ring.entry(k).kind == entry::Marker) lastMarker = k;
  ASSERT_GE(lastMarker, 0);
  EXPECT_EQ(tables.ring.entry(lastMarker).markerInterval(), 1000);
  const std::string recorded = acqtest::readFile(file);
  EXPECT_EQ(countLines(recorded, "U "), 2);
  std::vector<std::string> rates;
  std::istringstream lines(recorded);
  // Cutting 23 characters removes "U ", the date, the time and the milliseconds (2 + 8 + 1 + 8 + 1
  // + 3). The rate stays, right-aligned in six characters: three spaces before 250, two before
  // 1000.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("U ", 0) == 0) rates.push_back(line.substr(23));
  EXPECT_EQ(rates, (std::vector<std::string>{"   250", "  1000"}));
  // Two U lines, but still four C and four K lines for four meters: changing the rate during a run
  // must not write these again.
  EXPECT_EQ(countLines(recorded, "C "), 4);
  EXPECT_EQ(countLines(recorded, "K "), 4);
  // Not an exact match, because a sample can be taken out of the ring again after its line was
  // written.
  EXPECT_GE(countLines(recorded, "M "), sampleCount());
}

TEST_F(LiveFixture, FastRatesGoOnWithoutTheTimerSlowOnesDoNot) {
  addMeter(0, "metrix35:value=1.5,fast=1");
  rate = 250;
  ASSERT_EQ(session.start(), StartResult::Running);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 3; }));
  // As after a Cancel on a failed timer restart: the readers poll by themselves.
  pollTimer->stop();
  const int atStop = sampleCount();
  EXPECT_TRUE(runUntil([&] { return sampleCount() >= atStop + 5; }));

  session.rateCommand(1000);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= atStop + 7; }));
  pollTimer->stop();
  runFor(300);  // a cycle under way may still finish
  const int slowStop = sampleCount();
  // 2500 on the bench is 500 ms of test time and spans two and a half periods at 1000, so a reader
  // that still paced itself would show up as extra samples.
  runFor(2500);
  EXPECT_EQ(sampleCount(), slowStop);
}

struct SilentCase {
  Language lang;
  const char* text;
};

// GoogleTest finds this overload by argument lookup when it prints the parameter. The inner call
// passes a Language, so it goes to that type's overload and does not recurse.
void PrintTo(const SilentCase& c, std::ostream* os) { PrintTo(c.lang, os); }

class SilentMeter : public LiveFixture, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentMeter, IsReportedWithItsPortAndRecoversWhenItAnswersAgain) {
  catalogue.applyLanguage(GetParam().lang);
  addMeter(0, "metrix35:value=1.0");
  SimulatedMeter& quiet = addMeter(2, "metrix375:value=2.0");
  ASSERT_EQ(session.start(), StartResult::Running);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 2; }));

  quiet.setSilent(true);
  ASSERT_TRUE(runUntil([&] { return windows.count<platform::msg::StatusBox>() >= 1; }, 30));
  // The meter on port 0 keeps answering, so a text naming it would be a false report. The silent
  // meter has index 2, and the texts count ports from 1.
  for (const std::string& text : windows.texts<platform::msg::StatusBox>())
    EXPECT_EQ(text, GetParam().text);

  quiet.setSilent(false);
  const int before = sampleCount();
  EXPECT_TRUE(runUntil([&] { return sampleCount() >= before + 2; }, 30));
  EXPECT_TRUE(session.stop());
}

INSTANTIATE_TEST_SUITE_P(Live, SilentMeter,
                         ::testing::Values(SilentCase{Language::English, "Inputerror\nPort : 3"},
                                           SilentCase{Language::German, "Inputfehler\nPort : 3"}),
                         [](const auto& info) {
                           return std::string(info.param.lang == Language::German ? "German"
                                                                                  : "English");
                         });

struct GarbageCase {
  const char* name;
  const char* options;
  bool everyFrameGood;  // false: garbage may spoil frames, but no wrong value may get through
};

void PrintTo(const GarbageCase& c, std::ostream* os) { *os << c.name; }

class LineFaults : public LiveFixture, public ::testing::WithParamInterface<GarbageCase> {};

TEST_P(LineFaults, FramesAreFoundInSpiteOfThem) {
  SimulatedMeter& sim = addMeter(0, GetParam().options);
  const float expected = readingOfFrame(sim.options(), 1).value();
  ASSERT_EQ(session.start(), StartResult::Running)
      << (ui.messageBoxes().empty() ? ui.statusText(0) : ui.messageBoxes()[0].text);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 4; }, 30))
      << sampleCount() << " samples, " << windows.evaluations << " evaluations, "
      << windows.count<platform::msg::StatusText>() << " status texts";
  EXPECT_TRUE(session.stop());
  for (const SampleRecord& s : samples()) {
    // Validity is demanded only where no frame may be lost. The value check below holds for both
    // kinds of case: a spoiled frame may go missing, but must not be stored with a wrong number.
    if (GetParam().everyFrameGood) {
      EXPECT_TRUE(s.portValid[0]);
    }
    if (s.portValid[0]) {
      EXPECT_FLOAT_EQ(s.portValue[0], expected);
    }
  }
}

// The split pauses are divided by kTimeDivisor in addMeter: 60, 300 and 50 reach the meter as 12,
// 60 and 10 ms. Choose a new value with the divided pause in mind.
INSTANTIATE_TEST_SUITE_P(
    Live, LineFaults,
    ::testing::Values(
        GarbageCase{"MetrixShifted", "metrix35:value=1.25,shift=2", true},
        GarbageCase{"MetrixLowGarbage", "metrix45:value=-3.5,garbage=3,garbage_byte=49", true},
        GarbageCase{"MetrixSplit", "metrix375:value=2.5,split=6,split_ms=60", true},
        // Random bytes before every third frame: those frames are lost, the others must come
        // through.
        GarbageCase{"MetrixRandomGarbage", "metrix35:value=0.75,garbage=2,garbage_every=3", false},
        GarbageCase{"Vc506LeadingNulAndControlBytes",
                    "vc506:value=1.5,nul=1,garbage=2,garbage_byte=1", true},
        GarbageCase{"Vc506Split", "vc506:value=7.25,split=4,split_ms=300", true},
        GarbageCase{"Gdm705Garbage", "gdm705:value=5.5,garbage=9", true},
        GarbageCase{"Gdm705Split", "gdm705:value=-2.5,split=10,split_ms=50", true}),
    [](const ::testing::TestParamInfo<GarbageCase>& info) { return std::string(info.param.name); });

TEST_F(LiveFixture, UnpluggedMeterIsReportedAndTheOthersGoOn) {
  addMeter(0, "metrix35:value=1.0");
  SimulatedMeter& gone = addMeter(1, "metrix35:value=2.0");
  ASSERT_EQ(session.start(), StartResult::Running);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 2; }));

  gone.disappear();
  ASSERT_TRUE(runUntil([&] { return windows.count<platform::msg::StatusBox>() >= 1; }, 30));
  for (const std::string& text : windows.texts<platform::msg::StatusBox>())
    EXPECT_EQ(text, "Inputerror\nPort : 2");
  EXPECT_GE(windows.count<platform::msg::OutputError>(), 1);  // the timer's writes fail too
  const int before = sampleCount();
  // The ring still holds samples from before the unplugging, in which port 1 was valid, so the
  // checks below need one that arrives after the report.
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= before + 1; }, 30));
  // A copy, since samples() returns a temporary vector and a reference into it would dangle after
  // this statement.
  const SampleRecord last = samples().back();
  EXPECT_TRUE(last.portValid[0]);
  EXPECT_FALSE(last.portValid[1]);
  EXPECT_TRUE(session.stop());
}

TEST_F(LiveFixture, StopDuringASilentGdm705IsAcknowledgedAndClosesThePort) {
  SimulatedMeter& gdm = addMeter(0, "gdm705:value=1.0");
  ASSERT_EQ(session.start(), StartResult::Running);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 1; }));
  gdm.setSilent(true);
  runFor(1500);  // the reader now waits for an ETX that does not come

  EXPECT_TRUE(session.stop());
  // Ports without a meter are checked too: every reader has to acknowledge the stop, not just the
  // one that was waiting.
  for (int p = 0; p < kPortCount; ++p) {
    EXPECT_TRUE(tables.ports[p].readerStopped) << p;
    EXPECT_FALSE(acquisition.readerActive(p)) << p;
    EXPECT_EQ(acquisition.connection(p), nullptr) << p;
    EXPECT_EQ(acquisition.connection(p), nullptr) << p;
  }
  // A second run on the same meter works: nothing of the first one is left in the way.
  gdm.setSilent(false);
  const int before = sampleCount();
  ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
  EXPECT_TRUE(runUntil([&] { return sampleCount() >= before + 2; }));
}

TEST_F(LiveFixture, StartOnASwitchedOffMeterCanBeCancelled) {
  SimulatedMeter& off = addMeter(2, "metrix35:value=1.0");
  off.setSilent(true);
  // Start asks its question from inside the call on this same thread, so the answer has to be
  // queued beforehand.
  ui.queueAnswer(platform::Answer::Cancel);
  EXPECT_EQ(session.start(), StartResult::Failed);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text,
            "Port 3\nNo Input from DMM\nConnection Problem\nError Nr : 0");
  EXPECT_EQ(ui.statusText(0), "Error detected abort");
  // A cancelled Start must leave neither an open port nor the running state behind; the fixture's
  // destructor calls stop whenever that state is set.
  EXPECT_EQ(acquisition.connection(2), nullptr);
  EXPECT_FALSE(state.measurementRunning);
}

TEST_F(LiveFixture, ShutdownDuringARunEndsEveryThread) {
  addMeter(0, "metrix35:value=1.0,fast=1");
  addMeter(1, "vc506:value=2.0,fast=1");
  addMeter(2, "gdm705:value=3.0,fast=1");
  rate = 250;
  ASSERT_EQ(session.start(), StartResult::Running);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 4; }));
  // No stop comes before this call, so shutdown itself has to bring the readers out of a running
  // measurement.
  EXPECT_TRUE(acquisition.shutdown());
  for (int p = 0; p < kPortCount; ++p) {
    EXPECT_TRUE(tables.ports[p].readerEnded);
    EXPECT_FALSE(acquisition.readerThreadRuns(p));
  }
  EXPECT_TRUE(state.monitorEnded);
}

// The shutdown's wait runs out in full here: a short one keeps the case quick.
struct ShortShutdownWait : LiveFixture {
  // Static, because it supplies the base class's constructor argument, before any member exists.
  // It takes the fixture's usual scaled timing and changes one wait; the 300 ms is real time and
  // is not divided.
  static WorkerTiming timing() {
    WorkerTiming t = WorkerTiming::scaledDown(acqtest::kTimeDivisor);
    t.shutdownWait = std::chrono::milliseconds(300);
    return t;
  }
  ShortShutdownWait() : LiveFixture(timing()) {}
};

TEST_F(ShortShutdownWait, ShutdownReleasesAMonitorWaitingInASend) {
  int releases = 0;
  // Replaces the handler the fixture installed: it still shuts the queue down, which lets the
  // blocked send return, and also counts its calls.
  acquisition.setReleaseSenders([&] {
    ++releases;
    queue.shutdown();
  });
  SimulatedMeter& quiet = addMeter(0, "metrix35:value=1.0");
  ASSERT_EQ(session.start(), StartResult::Running);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 1; }));
  quiet.setSilent(true);
  ASSERT_TRUE(runUntil([&] { return windows.count<platform::msg::StatusBox>() >= 1; }, 30));

  // The user-interface thread stops answering sends but the poll timer goes on: the monitor's
  // next report waits for an answer that does not come.
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(acqtest::scaledMs(6000));
  // The loop that drives the poll timer is not run here, so the ticks are made by hand: 6000
  // scales to 1200 ms and 250 to 50 ms, about 24 ticks.
  while (std::chrono::steady_clock::now() < until) {
    acquisition.timerTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(acqtest::scaledMs(250)));
  }
  // False means the wait ran out before every thread had ended. The senders are then released
  // once, and the readers and the monitor must still have finished by the time shutdown returns.
  EXPECT_FALSE(acquisition.shutdown());
  EXPECT_EQ(releases, 1);
  for (int p = 0; p < kPortCount; ++p) EXPECT_FALSE(acquisition.readerThreadRuns(p));
  EXPECT_TRUE(state.monitorEnded);
}

}  // namespace
}  // namespace vq
