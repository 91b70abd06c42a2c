// Fault matrix, the meters' lines: a meter unplugged during a recorded measurement and plugged in
// again at the same path, floods of bytes, and frames split by pauses longer than the read
// time-outs. Each row runs the real Start, readers, monitor, evaluation and recording against
// simulated meters; what reaches the ring and the file is checked against what the meters sent.

#include <gtest/gtest.h>

#include <cmath>

#include "core/Playback.h"
#include "displays/ViewRouter.h"
#include "tests/acquisition/LiveFixture.h"

namespace vq {
namespace {

using acqtest::LiveFixture;
using acqtest::readingOfFrame;

// A recording played back as the program does it, one screen that holds the whole file.
struct PlayedBack {
  std::vector<SampleRecord> samples;
  int markers = 0;
  std::string status;
};

PlayedBack playBack(const std::string& path) {
  Tables tables;
  EXPECT_TRUE(tables.ring.allocate(kMinCapacity));
  Catalogue catalogue;
  catalogue.applyLanguage(Language::English);
  platform::testing::ScriptedUi ui;
  platform::MessageQueue queue;
  ViewRouter views{queue};
  std::atomic<bool> graphicsMode{false};
  GraphicsScreen screen{};
  bool held = false;
  TimeAxis axis;
  Playback playback(tables, catalogue, ui, views, platform::systemClock(),
                    platform::posixFileSystem(), PlaybackLinks{graphicsMode, screen, held, axis});
  PlayedBack out;
  EXPECT_TRUE(playback.readStart(path)) << ui.statusText(0);
  EXPECT_FALSE(playback.moreToRead()) << "the file does not fit one screen";
  for (int k = 0; k < tables.ring.count(); ++k) {
    const SampleRecord& r = tables.ring.entry(k);
    if (r.kind == entry::Sample) out.samples.push_back(r);
    if (r.kind == entry::Marker) ++out.markers;
  }
  out.status = ui.statusText(0);
  playback.readStop();
  return out;
}

int64_t millisOf(const SampleTime& t) { return int64_t{t.seconds} * 1000 + t.millis; }

// A meter at a path of its own that stays when it is unplugged and plugged in again.
struct FaultMatrixReplug : LiveFixture {
  SimulatedMeter& addLinkedMeter(int port, const std::string& options, const std::string& link) {
    sims[port] = std::make_unique<SimulatedMeter>(
        acqtest::scaledSimOptions(acqtest::simOptions(options)), link);
    std::string error;
    EXPECT_TRUE(sims[port]->start(error)) << error;
    paths.setPath(port, link);
    std::array<int, kPortCount> types{};
    for (int p = 0; p < kPortCount; ++p)
      types[p] = sims[p] ? sims[p]->options().meterType : meter::None;
    applyMeterTypes(tables, views, types);
    return *sims[port];
  }
};

// Row: unplugged during a recorded measurement and plugged in again at the same path.
TEST_F(FaultMatrixReplug, UnpluggedAndPluggedInAgainDuringARecording) {
  addMeter(0, "metrix35:value=1.25");
  SimulatedMeter& unplugged = addLinkedMeter(1, "metrix45:value=2.5", dir.file("com2"));
  addMeter(2, "gdm705:value=-3.75");
  const std::string file = dir.file("replug.CMM");
  std::string error;
  ASSERT_TRUE(recorder.open(file, error)) << error;
  ASSERT_EQ(session.start(), StartResult::Running)
      << (ui.messageBoxes().empty() ? ui.statusText(0) : ui.messageBoxes().back().text);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 3; }));

  unplugged.disappear();
  ASSERT_TRUE(runUntil([&] { return windows.count<platform::msg::StatusBox>() >= 1; }, 30));
  ASSERT_TRUE(unplugged.reappear());
  ASSERT_EQ(unplugged.path(), paths.path(1));
  const int atReplug = sampleCount();
  ASSERT_TRUE(
      runUntil([&] { return sampleCount() >= atReplug + 4 && samples().back().portValid[1]; }, 30));
  EXPECT_TRUE(session.stop());
  EXPECT_EQ(ui.statusText(2), "No File        ");

  for (const std::string& text : windows.texts<platform::msg::StatusBox>())
    EXPECT_EQ(text, "Inputerror\nPort : 2");
  const float v0 = readingOfFrame(sims[0]->options(), 1).value();
  const float v1 = readingOfFrame(sims[1]->options(), 1).value();
  const float v2 = readingOfFrame(sims[2]->options(), 1).value();
  // The other ports went on sampling, with their own values, in every sample.
  // The ring may have dropped the first samples again when the ports' units were confirmed.
  const std::vector<SampleRecord> live = samples();
  ASSERT_LE(static_cast<int>(live.size()), windows.evaluations);
  ASSERT_GE(static_cast<int>(live.size()), windows.evaluations - 2);
  for (const SampleRecord& s : live) {
    EXPECT_TRUE(s.portValid[0] && s.portValid[2]);
    EXPECT_FLOAT_EQ(s.portValue[0], v0);
    EXPECT_FLOAT_EQ(s.portValue[2], v2);
    if (s.portValid[1]) {
      EXPECT_FLOAT_EQ(s.portValue[1], v1);
    }
  }
  EXPECT_TRUE(live.back().portValid[1]) << "the meter back at its path is read again in the run";

  // The recording plays back whole: one sample per evaluation, with the ring's times and values.
  const PlayedBack played = playBack(file);
  EXPECT_EQ(played.status, "End of File reached");
  EXPECT_EQ(played.markers, 1);
  ASSERT_EQ(static_cast<int>(played.samples.size()), windows.evaluations);
  const std::size_t dropped = played.samples.size() - live.size();
  int withPort2 = 0;
  for (std::size_t i = 0; i < live.size(); ++i) {
    const SampleRecord& a = live[i];
    const SampleRecord& b = played.samples[dropped + i];
    EXPECT_EQ(millisOf(a.time), millisOf(b.time)) << i;
    withPort2 += b.portValid[1] ? 1 : 0;
    for (int p = 0; p < kPortCount; ++p) {
      // A port's history in the ring is cleared once when its unit is confirmed; the file keeps it.
      if (!a.portValid[p] && b.portValid[p] && p == 1 && withPort2 <= 2) continue;
      ASSERT_EQ(a.portValid[p], b.portValid[p]) << "sample " << i << " port " << p + 1;
      if (a.portValid[p]) {
        EXPECT_NEAR(b.portValue[p], a.portValue[p], std::fabs(a.portValue[p]) * 1e-4);
      }
    }
  }
  EXPECT_GE(withPort2, 3);
  EXPECT_TRUE(played.samples.back().portValid[1]);

  // The next Start finds the meter again at its path and all three ports sample.
  windows.chart.clear();
  const int before = sampleCount();
  ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= before + 3; }));
  EXPECT_TRUE(session.stop());
  const SampleRecord last = samples().back();
  for (int p = 0; p < 3; ++p) EXPECT_TRUE(last.portValid[p]) << p;
  EXPECT_FLOAT_EQ(last.portValue[1], v1);
  EXPECT_EQ(windows.count<platform::msg::StatusBox>(), 0);
}

struct LineFaultCase {
  const char* name;
  const char* options;
  bool everyFrameGood;  // false: frames may be lost, but no wrong value may get through
  // The port is reported ("Inputerror\nPort : 1"), once: the cycles then go on without it until
  // the meter sends clean frames again, which it then does.
  bool reported;
  int32_t rateMs = 1000;
};

void PrintTo(const LineFaultCase& c, std::ostream* os) { *os << c.name; }

class FaultMatrixLine : public LiveFixture, public ::testing::WithParamInterface<LineFaultCase> {};

// Rows: floods of bytes, and frames split by pauses longer than the read time-outs.
TEST_P(FaultMatrixLine, NoWrongValueReachesTheRingAndStopIsPrompt) {
  const LineFaultCase& c = GetParam();
  SimulatedMeter& sim = addMeter(0, c.options);
  addMeter(1, "metrix35:value=0.5");
  const float expected = readingOfFrame(sim.options(), 1).value();
  const float other = readingOfFrame(sims[1]->options(), 1).value();
  rate = c.rateMs;
  ASSERT_EQ(session.start(), StartResult::Running)
      << (ui.messageBoxes().empty() ? ui.statusText(0) : ui.messageBoxes()[0].text);
  const auto good = [&] {
    int n = 0;
    for (const SampleRecord& s : samples()) n += s.portValid[0] ? 1 : 0;
    return n;
  };
  if (c.reported) {
    ASSERT_TRUE(runUntil([&] { return windows.count<platform::msg::StatusBox>() >= 1; }, 30));
    SimOptions clean = sim.options();
    clean.garbage = 0;
    clean.splitAt = 0;
    sim.setOptions(clean);
    const int before = good();
    EXPECT_TRUE(runUntil([&] { return good() >= before + 3; }, 40)) << good() - before;
  } else {
    ASSERT_TRUE(runUntil([&] { return good() >= 4; }, 40))
        << sampleCount() << " samples, " << good() << " with port 1";
  }
  EXPECT_TRUE(session.stop());

  for (const SampleRecord& s : samples()) {
    if (c.everyFrameGood) {
      EXPECT_TRUE(s.portValid[0]);
    }
    if (s.portValid[0]) {
      EXPECT_FLOAT_EQ(s.portValue[0], expected);
    }
    EXPECT_TRUE(s.portValid[1]);
    if (s.portValid[1]) {
      EXPECT_FLOAT_EQ(s.portValue[1], other);
    }
  }
  for (const std::string& text : windows.texts<platform::msg::StatusBox>())
    EXPECT_EQ(text, "Inputerror\nPort : 1");
  if (!c.reported) {
    EXPECT_EQ(windows.count<platform::msg::StatusBox>(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FaultMatrixLine,
    ::testing::Values(
        // Floods: 4 KiB before every frame, a stream without pause.
        LineFaultCase{"MetrixFloodOfBlanks",
                      "metrix35:value=1.5,garbage=4096,garbage_byte=32,fast=1", true, false},
        LineFaultCase{"MetrixFloodOfRandomBytes",
                      "metrix45:value=-2.25,garbage=4096,garbage_every=4,fast=1", false, false},
        LineFaultCase{"Vc506FloodOfControlBytes",
                      "vc506:value=3.5,garbage=4096,garbage_byte=1,fast=1", true, false},
        LineFaultCase{"Gdm705FloodOfRandomBytes", "gdm705:value=4.5,garbage=2048,fast=1", false,
                      false},
        LineFaultCase{"Gdm705StreamWithoutPause", "gdm705:value=-5.5,fast=1,interval_ms=0", true,
                      false},
        // At the line's pace, at the fastest rate: the reader takes what has come when the end
        // character is seen, so a reader that looked late would take the next frame's first bytes
        // with it and lose that frame.
        LineFaultCase{"Gdm705PacedStreamAtTheFastestRate", "gdm705:value=-5.5,interval_ms=0", true,
                      false, 250},
        // Pauses inside a frame longer than the Metrix byte gap (150 ms), than a poll period, and
        // than the monitor's check. The first frame is whole: Start's line check reads it.
        LineFaultCase{"MetrixEveryThirdFrameSplitBySecond",
                      "metrix35:value=2.5,split=6,split_ms=1000,split_every=3", false, false},
        LineFaultCase{"MetrixEveryFrameSplitBySecond",
                      "metrix375:value=1.75,split=6,split_ms=1000,split_every=2", false, false},
        // The pause and the frame's own time on the line (which the fixture does not scale
        // down) stay well under the monitor's wait, also with the reader's look for the end
        // character a few characters late.
        LineFaultCase{"Vc506SplitBySecond", "vc506:value=6.25,split=5,split_ms=1000,split_every=2",
                      true, false},
        LineFaultCase{"Gdm705SplitBySecond",
                      "gdm705:value=7.5,split=12,split_ms=1000,split_every=2", true, false},
        LineFaultCase{"MetrixSplitByFiveSeconds",
                      "metrix35:value=8.5,split=6,split_ms=5000,split_every=2", false, true},
        // Frames that begin below 0x40, and a stray letter or CR before every frame: the 14
        // bytes that end with the CR are the frame.
        LineFaultCase{"MetrixFourAndAHalfWithABlankFunctionCode",
                      "metrix45:function=blank,value=1.5,fast=1", true, false, 250},
        LineFaultCase{"MetrixStrayLetterBeforeEveryFrame",
                      "metrix35:value=1.5,garbage=1,garbage_byte=88,fast=1", true, false, 250},
        LineFaultCase{"MetrixStrayCrBeforeEveryFrame",
                      "metrix45:value=-2.5,garbage=1,garbage_byte=13,fast=1", true, false, 250}),
    [](const ::testing::TestParamInfo<LineFaultCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace vq
