// A reading is the frame its meter sent for this cycle: never the answer to an earlier poll, never
// a stream's frame lost at the end of a read, and no port holds the others. The live rows run the
// real Start, readers, monitor and evaluation against simulated meters that misbehave as real ones
// do; the start rows drive the GDM 705 data check over every phase of a frame.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <thread>

#include "acquisition/Connection.h"
#include "acquisition/DetectProbes.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"
#include "platform/testing/ScriptedUi.h"
#include "sim/Pty.h"
#include "tests/acquisition/FakeSerialPort.h"
#include "tests/acquisition/LiveFixture.h"

namespace vq {
namespace {

using acqtest::FakeSerialPort;
using acqtest::LiveFixture;
using acqtest::readingOfFrame;

int64_t millisOf(const SampleTime& t) { return int64_t{t.seconds} * 1000 + t.millis; }
int64_t millisOf(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Each frame of a run shows a value of its own, so a reading tells which frame it holds.
constexpr const char* kNumbered = "wave=ramp,value=1,amplitude=1000,period=1000,decimals=0";

struct Ages {
  int readings = 0;
  int stale = 0;    // the frame had come before the previous sample was taken
  int unknown = 0;  // a value the meter never showed
  std::string firstStale;
  std::string firstUnknown;
};

// A polled meter's reading of sample i is stale when its frame arrived before sample i-1 was
// taken: an earlier cycle could have had it, so it answers an earlier poll. A streaming meter's
// reading is the newest frame when its reader looks, which may have come up to one frame
// interval before that.
Ages agesOf(const std::vector<SampleRecord>& samples, int port, const SimulatedMeter& meter) {
  const SimOptions& o = meter.options();
  const int64_t slack = o.meterType == meter::Gdm705 ? o.gdmIntervalMs() + 5 : 1;
  const auto times = meter.frameTimes();
  // A frame's time is noted a moment after its last byte went out: the newest frames may have
  // been read before; they cannot be stale.
  std::map<float, uint64_t> frameOfValue;
  for (uint64_t n = 1; n <= times.size() + 2; ++n)
    frameOfValue.emplace(readingOfFrame(meter.options(), n).value(), n);
  Ages ages;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (!samples[i].portValid[port]) continue;
    ++ages.readings;
    const auto found = frameOfValue.find(samples[i].portValue[port]);
    if (found == frameOfValue.end()) {
      if (ages.unknown++ == 0)
        ages.firstUnknown = "sample " + std::to_string(i) + " of " +
                            std::to_string(samples.size()) + " shows " +
                            std::to_string(samples[i].portValue[port]) + " after " +
                            std::to_string(times.size()) + " frames";
      continue;
    }
    if (found->second > times.size()) continue;
    const int64_t arrived = millisOf(times[found->second - 1]);
    if (arrived < millisOf(samples[i - 1].time) - slack) {
      if (ages.stale++ == 0)
        ages.firstStale = "sample " + std::to_string(i) + " holds frame " +
                          std::to_string(found->second) + ", " +
                          std::to_string(millisOf(samples[i].time) - arrived) + " ms old";
    }
  }
  return ages;
}

// A USB adapter between a meter and the program that hands on what it receives in bursts every
// 16 ms, or in chunks of random length at random moments: the program sees frames cut at any byte.
// Polls go to the meter at once.
class Relay {
 public:
  enum class Mode { None, Bursts, RandomChunks };

  Relay(std::string meterPath, Mode mode, uint64_t seed)
      : meterPath_(std::move(meterPath)), mode_(mode), random_(seed) {}
  ~Relay() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (meter_ >= 0) ::close(meter_);
  }

  bool start(std::string& error) {
    meter_ = ::open(meterPath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (meter_ < 0) {
      error = meterPath_ + ": " + std::strerror(errno);
      return false;
    }
    termios t{};
    tcgetattr(meter_, &t);
    cfmakeraw(&t);
    tcsetattr(meter_, TCSANOW, &t);
    if (!pty_.open(error)) return false;
    thread_ = std::thread([this] { run(); });
    return true;
  }
  const std::string& path() const { return pty_.slavePath(); }

 private:
  using Clock = std::chrono::steady_clock;

  void run() {
    std::string pending;
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(16);
    char buffer[512];
    while (!stop_) {
      pollfd p[2] = {{meter_, POLLIN, 0}, {pty_.master(), POLLIN, 0}};
      ::poll(p, 2, 1);
      for (ssize_t n; (n = ::read(meter_, buffer, sizeof buffer)) > 0;)
        pending.append(buffer, static_cast<std::size_t>(n));
      for (ssize_t n; (n = ::read(pty_.master(), buffer, sizeof buffer)) > 0;)
        (void)!::write(meter_, buffer, static_cast<std::size_t>(n));
      if (pending.empty() || Clock::now() < due) continue;
      std::size_t take = pending.size();
      if (mode_ == Mode::RandomChunks) {
        take = 1 + random_() % pending.size();
        due = Clock::now() + std::chrono::milliseconds(random_() % 12);
      } else {
        due += std::chrono::milliseconds(16);
      }
      const ssize_t n = ::write(pty_.master(), pending.data(), take);
      if (n > 0) pending.erase(0, static_cast<std::size_t>(n));
    }
  }

  const std::string meterPath_;
  const Mode mode_;
  std::mt19937_64 random_;
  int meter_ = -1;
  Pty pty_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct FaultyLines {
  const char* name;
  std::array<const char*, kPortCount> meters;  // nullptr: no meter
  Relay::Mode relay = Relay::Mode::None;
};

// The faults of the polled meters, and the GDM 705's stream cut into pieces on the way.
const FaultyLines kFaultyLines[] = {
    {"AnAnswerComesLate",
     {"metrix375:late_every=6,late_ms=2800", "vc506:late_every=6,late_ms=2800", nullptr, "gdm705"}},
    {"APollIsAnsweredTwice",
     {"metrix375:twice_every=4", "vc506:twice_every=4", "metrix45:twice_every=1", "gdm705"}},
    {"AStrayEndCharacterFollowsALine",
     {"metrix375:trail=1,trail_byte=13,trail_every=3", "vc506:trail=1,trail_byte=13,trail_every=3",
      nullptr, "gdm705"}},
    {"NoiseFollowsALine",
     {"metrix375:trail=9,trail_every=2", "vc506:trail=9,trail_every=2", "metrix35", "gdm705"}},
    {"AStreamArrivesInPieces",
     {"metrix375", nullptr, "gdm705:split=11,split_ms=40",
      "gdm705:split=3,split_ms=20,split_every=2"}},
    {"ARelayDeliversIn16MsBursts",
     {"metrix375", "vc506", "metrix45", "gdm705"},
     Relay::Mode::Bursts},
    {"ARelayDeliversInRandomChunks",
     {"metrix375", "vc506", "metrix45", "gdm705"},
     Relay::Mode::RandomChunks},
};

struct FreshReadings : LiveFixture, ::testing::WithParamInterface<FaultyLines> {
  // The measurement ends before the relays go.
  ~FreshReadings() override {
    if (state.measurementRunning) session.stop();
  }
  std::array<std::unique_ptr<Relay>, kPortCount> relays;
};

TEST_P(FreshReadings, NoReadingIsOlderThanItsCycle) {
  const FaultyLines& row = GetParam();
  for (int p = 0; p < kPortCount; ++p) {
    if (row.meters[p] == nullptr) continue;
    std::string options = row.meters[p];
    options += (options.find(':') == std::string::npos ? ":" : ",") + std::string(kNumbered);
    addMeter(p, options).recordFrameTimes();
    if (row.relay == Relay::Mode::None) continue;
    relays[p] = std::make_unique<Relay>(sims[p]->path(), row.relay, 17 + p);
    std::string error;
    ASSERT_TRUE(relays[p]->start(error)) << error;
    paths.setPath(p, relays[p]->path());
  }
  ASSERT_EQ(session.start(), StartResult::Running)
      << (ui.messageBoxes().empty() ? ui.statusText(0) : ui.messageBoxes().back().text);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 18; }, 40));
  EXPECT_TRUE(session.stop());

  const std::vector<SampleRecord> taken = samples();
  for (int p = 0; p < kPortCount; ++p) {
    if (!sims[p]) continue;
    const Ages ages = agesOf(taken, p, *sims[p]);
    EXPECT_EQ(ages.stale, 0) << row.name << ", COM" << p + 1 << ": " << ages.stale << " of "
                             << ages.readings << " readings stale; " << ages.firstStale;
    EXPECT_EQ(ages.unknown, 0) << row.name << ", COM" << p + 1 << ": " << ages.firstUnknown;
    // A late answer and the noise cost a reading now and then, never most of them; a relay that
    // cuts the frames costs none (the first sample may come before a unit is confirmed).
    const int least = row.relay == Relay::Mode::None ? static_cast<int>(taken.size()) * 2 / 3
                                                     : static_cast<int>(taken.size()) - 2;
    EXPECT_GE(ages.readings, least) << row.name << ", COM" << p + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FreshReadings, ::testing::ValuesIn(kFaultyLines),
                         [](const auto& info) { return std::string(info.param.name); });

// A port typed as a Metrix that receives a stream without CRs (a GDM 705 typed wrongly): its
// reads end, it is reported, and the other meters go on giving samples.
TEST_F(LiveFixture, AMetrixPortFedAStreamIsReportedAndTheOthersGoOn) {
  addMeter(0, "metrix375:value=1.25");
  addMeter(1, "gdm705:value=7.5");
  addMeter(2, "vc506:value=2.5");
  addMeter(3, "metrix45:value=3.75");
  applyMeterTypes(tables, views,
                  {meter::Metrix375, meter::Metrix35, meter::Vc506, meter::Metrix45});
  ASSERT_EQ(session.start(), StartResult::Running)
      << (ui.messageBoxes().empty() ? ui.statusText(0) : ui.messageBoxes().back().text);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 8; }, 30)) << sampleCount() << " samples";
  EXPECT_TRUE(session.stop());

  const std::vector<std::string> reports = windows.texts<platform::msg::StatusBox>();
  ASSERT_FALSE(reports.empty());
  for (const std::string& text : reports) EXPECT_EQ(text, "Inputerror\nPort : 2");
  int full = 0;
  for (const SampleRecord& s : samples()) {
    EXPECT_FALSE(s.portValid[1]);
    full += s.portValid[0] && s.portValid[2] && s.portValid[3];
  }
  EXPECT_GE(full, 6);
}

// A path that comes to lead to another device after an unplug: the device is read only once it has
// passed the check of a Start. One that does not answer the poll is never taken for the meter.
TEST_F(LiveFixture, APortOpenedAgainCountsOnlyOnceItPassesTheCheckOfAStart) {
  addMeter(0, "metrix35:value=1.25");
  SimulatedMeter& gone = addMeter(1, "metrix45:value=2.5", dir.file("com2"));
  ASSERT_EQ(session.start(), StartResult::Running)
      << (ui.messageBoxes().empty() ? ui.statusText(0) : ui.messageBoxes().back().text);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 3 && samples().back().portValid[1]; }));

  gone.stop();  // unplugged: the link goes with it
  SimulatedMeter other(acqtest::scaledSimOptions(acqtest::simOptions("metrix45:silent_after=0")),
                       paths.path(1));
  std::string error;
  ASSERT_TRUE(other.start(error)) << error;
  // Each try polls it once, for the check; it never answers.
  ASSERT_TRUE(runUntil([&] { return other.pollsSeen() >= 3; }, 30));
  const auto connection = acquisition.connection(1);
  ASSERT_NE(connection, nullptr);
  EXPECT_NE(connection->lostError(), 0) << "the device that failed the check was taken";
  EXPECT_TRUE(session.stop());
  EXPECT_TRUE(samples().back().portValid[0]);
}

// A session given the message queue as its executor evaluates its cycles itself: no window takes
// msg::Evaluate and passes it back, and the samples come all the same.
TEST(SessionExecutor, TheSessionEvaluatesItsOwnCyclesWithNoMainFrame) {
  platform::MessageQueue queue;
  ViewRouter views{queue};
  platform::HeadlessLoop loop{queue};
  std::unique_ptr<platform::UiTimer> pollTimer = loop.makeTimer();
  Tables tables;
  Catalogue catalogue;
  catalogue.applyLanguage(Language::English);
  platform::testing::ScriptedUi ui;
  int32_t rate = 1000;
  fakes::ScriptedAcquisitionDialogs dialogs;
  fakes::ScriptedGraphDialogs graphDialogs;
  platform::PortPaths paths;
  SimulatedMeter meter(acqtest::scaledSimOptions(acqtest::simOptions("metrix375:value=1.25")));
  std::string error;
  ASSERT_TRUE(meter.start(error)) << error;
  paths.setPath(0, meter.path());
  applyMeterTypes(tables, views, {meter::Metrix375, meter::None, meter::None, meter::None});
  tables.ring.reset(rate, platform::systemClock().now());
  MeasurementSession session({.tables = tables,
                              .catalogue = catalogue,
                              .events = views,
                              .clock = platform::systemClock(),
                              .ui = ui,
                              .pollTimer = *pollTimer,
                              .openPort = devicePortOpener(paths, catalogue),
                              .dialogs = dialogs,
                              .graphDialogs = graphDialogs,
                              .updateRateMs = rate,
                              .timing = WorkerTiming::scaledDown(acqtest::kTimeDivisor),
                              .releaseSenders = [&queue] { queue.shutdown(); },
                              .executor = &queue});
  ASSERT_FALSE(queue.isRegistered(WindowId::MainFrame));
  session.startThreads();
  ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
  ASSERT_TRUE(loop.runUntil([&] { return session.evaluations() >= 5; }, std::chrono::seconds(20)));
  EXPECT_TRUE(session.stop());
  int withValue = 0;
  for (int k = 0; k < tables.ring.count(); ++k) {
    const SampleRecord& r = tables.ring.entry(k);
    if (r.kind == entry::Sample && r.portValid[0]) {
      EXPECT_FLOAT_EQ(r.portValue[0], 1.25f);
      ++withValue;
    }
  }
  EXPECT_GE(withValue, 3);
}

// --- the GDM 705 data check, whatever part of a frame the drain lands in ---

const std::string kGdmFrame = std::string("\x02") + "AA0012340V  DC  0001    " + "\x03";

struct StreamPhase : ::testing::TestWithParam<int> {
  // After the drain: the rest of the frame it landed in (from byte `phase`), then whole frames,
  // each ended by the pause between frames.
  std::shared_ptr<FakeSerialPort> lineDrainedAt(int phase) {
    auto line = std::make_shared<FakeSerialPort>();
    std::vector<std::string> chunks;
    if (phase > 0) chunks.push_back(kGdmFrame.substr(static_cast<std::size_t>(phase)));
    chunks.push_back(kGdmFrame);
    chunks.push_back(kGdmFrame);
    line->answerDrainsWith(chunks);
    return line;
  }
};

TEST_P(StreamPhase, StartFindsTheStreamingMeter) {
  Catalogue catalogue;
  catalogue.applyLanguage(Language::English);
  platform::testing::ScriptedUi ui;
  std::shared_ptr<FakeSerialPort> line = lineDrainedAt(GetParam());
  ConnectionSetup setup(
      catalogue, ui,
      [&](int, std::string&) -> std::shared_ptr<platform::SerialPort> { return line; });
  EXPECT_NE(setup.setUp(0, meter::Gdm705), nullptr);
  EXPECT_TRUE(ui.messageBoxes().empty())
      << "drained after " << GetParam() << " bytes: " << ui.messageBoxes().front().text;
}

TEST_P(StreamPhase, TheDetectionAndTheGraphicsModeFindItToo) {
  std::shared_ptr<FakeSerialPort> line = lineDrainedAt(GetParam());
  line->drainInput();
  EXPECT_EQ(checkGdm705Data(*line, [] { return false; }), ProbeResult::Found)
      << "drained after " << GetParam() << " bytes";
}

// Every byte of the 26 a frame has, among them 0, 1, 19, 20 and 25.
INSTANTIATE_TEST_SUITE_P(EveryPhase, StreamPhase, ::testing::Range(0, 26));

}  // namespace
}  // namespace vq
