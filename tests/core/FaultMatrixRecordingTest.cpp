// Fault matrix, recording rows: the real evaluation and recording writer on real files whose disk
// is full (/dev/full, a tiny tmpfs) or read-only. What must hold: the chart view is told
// "Write error" (sub-code 3), the measurement goes on appending to the ring, the recording stays
// open, and whatever reached the file is the recorded lines byte for byte, readable by playback.
//
// The tmpfs rows mount in a private mount namespace of this test process, so nothing is left
// behind; where mounting is not permitted they are skipped (the short-writing in-memory file of
// RecordingWriterTest covers the logic then).

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Evaluation.h"
#include "core/Playback.h"
#include "core/RecordingCommands.h"
#include "core/RecordingWriter.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemoryFileSystem.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/ScriptedUi.h"

namespace vq {
namespace {

using platform::WindowId;
using platform::testing::ManualClock;
using platform::testing::RecordingBus;
using platform::testing::ScriptedUi;

constexpr int32_t kMarch5th1999 = 920621702;
constexpr int kRowWriteError = 42;
constexpr int kRunsAfterTheFault = 20;

// A tmpfs of its own for one test; empty when mounting is not permitted, with the reason.
class Tmpfs {
 public:
  Tmpfs(const char* options, unsigned long flags) {
    if (!privateNamespace(reason_)) return;
    char dir[] = "/tmp/vq-faultmatrix-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
      reason_ = std::string("mkdtemp: ") + std::strerror(errno);
      return;
    }
    if (mount("tmpfs", dir, "tmpfs", flags, options) != 0) {
      reason_ = std::string("mount tmpfs: ") + std::strerror(errno);
      rmdir(dir);
      return;
    }
    dir_ = dir;
  }
  ~Tmpfs() {
    if (dir_.empty()) return;
    umount2(dir_.c_str(), MNT_DETACH);
    rmdir(dir_.c_str());
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;

  bool mounted() const { return !dir_.empty(); }
  const std::string& reason() const { return reason_; }
  std::string path(const char* name) const { return dir_ + "/" + name; }

 private:
  // Once per process: later mounts stay inside it and end with the process.
  static bool privateNamespace(std::string& reason) {
    static const std::string failure = [] {
      if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
      if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + std::strerror(errno);
      return std::string();
    }();
    reason = failure;
    return failure.empty();
  }

  std::string dir_;
  std::string reason_;
};

std::string fileContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The real writer's result counts; a second writer into memory gets the same runs, so its file is
// what the real one would hold had the disk not filled.
class TeeSink : public RecordingSink {
 public:
  TeeSink(RecordingWriter& real, RecordingWriter& twin) : real_(real), twin_(twin) {}
  bool isRecording() const override { return real_.isRecording(); }
  bool writeRun(const SampleTime& time, const Readings& readings) override {
    twin_.writeRun(time, readings);
    return real_.writeRun(time, readings);
  }

 private:
  RecordingWriter& real_;
  RecordingWriter& twin_;
};

constexpr const char* kTwinPath = "/twin/run.CMM";

// One Metrix 3 1/2 on COM1 and a graph on it, evaluated run after run with a reading that
// changes every run.
struct Measurement {
  Measurement() {
    catalogue.applyLanguage(Language::English);
    tables.chartViewExists = true;
    PortRecord& port = tables.ports[0];
    port.meterType = meter::Metrix35;
    port.countRange = countRangeOf(meter::Metrix35);
    tables.graphs[0].slotFree = false;
    tables.graphs[0].source[0] = 0;
    tables.ring.allocate(2000);
    tables.ring.reset(updateRateMs, clock.now());
    std::string error;
    EXPECT_TRUE(twin.open(kTwinPath, error));
    evaluator.setRecordingSink(&tee);
  }

  // One poll cycle; true when it reported a write error.
  bool run() {
    ++runs;
    clock.advance(std::chrono::milliseconds(1001));
    char text[32];
    std::snprintf(text, sizeof text, "DC  %d.%03d   V\r", runs / 1000 % 10, runs % 1000);
    std::memcpy(tables.ports[0].frame.data(), text, 14);
    tables.ports[0].frameReady.store(true, std::memory_order_release);
    const int before = writeErrors();
    evaluator.onEvaluate();
    const int reported = writeErrors() - before;
    EXPECT_LE(reported, 1);
    return reported == 1;
  }

  int writeErrors() const {
    const auto posted = bus.posted(WindowId::ChartView);
    return static_cast<int>(std::count_if(posted.begin(), posted.end(), [](const auto& m) {
      return m.id == platform::UM_VIEW_UPDATE && m.wParam == viewupdate::WriteError;
    }));
  }

  std::string twinContent() const { return twinFiles.content(kTwinPath); }

  Tables tables;
  Catalogue catalogue;
  ManualClock clock{kMarch5th1999};
  RecordingBus bus;
  ScriptedUi ui;
  int32_t updateRateMs = 1000;
  RecordingWriter writer{tables, catalogue, clock, platform::posixFileSystem(), updateRateMs};
  platform::MemoryFileSystem twinFiles;
  RecordingWriter twin{tables, catalogue, clock, twinFiles, updateRateMs};
  TeeSink tee{writer, twin};
  Evaluator evaluator{tables, bus, clock, catalogue, updateRateMs};
  int runs = 0;
};

struct FullDiskCase {
  const char* name;
  const char* tmpfsOptions;  // null: /dev/full
};

class RecordingOntoAFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(RecordingOntoAFullDisk, ShowsWriteErrorKeepsMeasuringAndKeepsTheLinesWrittenBefore) {
  const FullDiskCase& c = GetParam();
  std::unique_ptr<Tmpfs> disk;
  std::string path = "/dev/full";
  if (c.tmpfsOptions != nullptr) {
    disk = std::make_unique<Tmpfs>(c.tmpfsOptions, 0);
    if (!disk->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk->reason() << ")";
    path = disk->path("run.CMM");
  }
  Measurement m;
  ASSERT_TRUE(saveOnFile(m.writer, m.ui, path)) << m.ui.statusText(0);
  EXPECT_EQ(m.ui.statusText(2), path);

  // Until the disk is full; the twin's size after each run tells which lines went out whole.
  std::vector<std::size_t> writtenAfter{0};
  bool failed = false;
  while (!failed && m.runs < 2000) {
    failed = m.run();
    writtenAfter.push_back(m.twinContent().size());
  }
  ASSERT_TRUE(failed) << "the disk never filled";
  const int firstFailure = m.runs;
  EXPECT_EQ(m.tables.ring.count(), 1 + m.runs);  // the series marker, then every run's sample

  for (int i = 0; i < kRunsAfterTheFault; ++i) EXPECT_TRUE(m.run()) << "run " << m.runs;
  EXPECT_EQ(m.writeErrors(), 1 + kRunsAfterTheFault);
  EXPECT_EQ(m.tables.ring.count(), 1 + m.runs);
  EXPECT_TRUE(m.writer.isRecording());
  const SampleRecord& newest = m.tables.ring.entry(m.tables.ring.count() - 1);
  EXPECT_TRUE(newest.portValid[0]);
  EXPECT_FLOAT_EQ(newest.portValue[0], m.runs / 1000 % 10 + (m.runs % 1000) / 1000.0f);
  EXPECT_STREQ(m.catalogue.text(kRowWriteError), "Write error");
  EXPECT_STREQ(Catalogue::text(Language::German, kRowWriteError), "Schreibfehler");

  EXPECT_TRUE(closeRecording(m.writer, m.ui, m.catalogue));
  EXPECT_EQ(m.ui.statusText(2), "No File        ");
  if (!disk) return;  // /dev/full keeps nothing to compare

  // Every line of the runs before the failing one is there whole; of that run's lines only a
  // leading part, and nothing of the runs after it.
  const std::string content = fileContent(path);
  const std::string expected = m.twinContent();
  EXPECT_GE(content.size(), writtenAfter[firstFailure - 1]);
  EXPECT_LT(content.size(), writtenAfter[firstFailure]);
  EXPECT_EQ(content, expected.substr(0, content.size()));

  // Playback of the cut file shows exactly the samples whose lines are whole, with their values.
  std::atomic<bool> graphicsMode{false};
  GraphicsScreen screen{};
  bool held = false;
  TimeAxis axis;
  Tables shown;
  shown.ring.allocate(2000);
  Playback playback(shown, m.catalogue, m.ui, m.bus, m.clock, platform::posixFileSystem(),
                    PlaybackLinks{graphicsMode, screen, held, axis});
  ASSERT_TRUE(playback.readStart(path));
  EXPECT_EQ(m.ui.statusText(0), "End of File reached");
  const int32_t wholeSamples = static_cast<int32_t>(
      std::count(content.begin(), content.end(), '\n') - 3);  // less the U, C and K lines
  ASSERT_EQ(shown.ring.count(), 1 + wholeSamples);
  EXPECT_EQ(shown.ring.entry(0).kind, entry::Marker);
  for (int32_t k = 1; k <= wholeSamples; ++k) {
    const SampleRecord& played = shown.ring.entry(k);
    const SampleRecord& measured = m.tables.ring.entry(k);
    ASSERT_EQ(played.kind, entry::Sample) << k;
    EXPECT_EQ(played.time.seconds, measured.time.seconds) << k;
    EXPECT_EQ(played.time.millis, measured.time.millis) << k;
    EXPECT_TRUE(played.portValid[0]) << k;
    EXPECT_FLOAT_EQ(played.portValue[0], measured.portValue[0]) << k;
  }
  playback.readStop();
}

INSTANTIATE_TEST_SUITE_P(Disks, RecordingOntoAFullDisk,
                         ::testing::Values(FullDiskCase{"DevFull", nullptr},
                                           FullDiskCase{"TinyTmpfs", "size=8k"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingOntoAReadOnlyDisk, NamesTheSystemErrorAndTheMeasurementGoesOnWithoutRecording) {
  Tmpfs disk("size=8k", MS_RDONLY);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.reason() << ")";
  Measurement m;
  const std::string path = disk.path("run.CMM");
  EXPECT_FALSE(saveOnFile(m.writer, m.ui, path));
  EXPECT_EQ(m.ui.statusText(0), path + ": Read-only file system");
  EXPECT_FALSE(m.writer.isRecording());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(m.run());
  EXPECT_EQ(m.tables.ring.count(), 4);
  EXPECT_EQ(m.writeErrors(), 0);
}

}  // namespace
}  // namespace vq
