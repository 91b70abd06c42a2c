// Fault matrix, recording rows: the real evaluation and recording writer on real files whose disk
// is full (/dev/full, a tiny tmpfs, a file size limit), fills and frees again, or is read-only; on
// names that exist or are planted links; and the syncing of the file to the disk. What must hold:
// the chart view is told "Write error" (msg::WriteError), the measurement goes on appending to the
// ring, the recording stays open, and the file holds whole recorded lines only, byte for byte,
// readable by playback.
//
// The tmpfs rows mount in a private mount namespace of this test process, so nothing is left
// behind; where mounting is not permitted they are skipped. The file size limit (RLIMIT_FSIZE)
// needs no privileges: past it a write takes what fits and then fails, as on a full disk, and
// lifting it frees the disk again; the in-memory file system has the same as a knob.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Evaluation.h"
#include "core/Playback.h"
#include "core/RecordingCommands.h"
#include "core/RecordingSyncer.h"
#include "core/RecordingWriter.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemoryFileSystem.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/ScriptedUi.h"

namespace vq {
namespace {

using platform::testing::ManualClock;
using platform::testing::RecordingBus;
using platform::testing::ScriptedUi;

constexpr int32_t kMarch5th1999 = 920621702;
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
  explicit Measurement(platform::FileSystem& disk = platform::posixFileSystem()) : files(disk) {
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
      return std::holds_alternative<platform::msg::WriteError>(m);
    }));
  }

  std::string twinContent() const { return twinFiles.content(kTwinPath); }

  Tables tables;
  Catalogue catalogue;
  ManualClock clock{kMarch5th1999};
  RecordingBus bus;
  ViewRouter views{bus};
  ScriptedUi ui;
  int32_t updateRateMs = 1000;
  platform::FileSystem& files;
  RecordingWriter writer{tables, catalogue, clock, files, updateRateMs};
  platform::MemoryFileSystem twinFiles;
  RecordingWriter twin{tables, catalogue, clock, twinFiles, updateRateMs};
  TeeSink tee{writer, twin};
  Evaluator evaluator{tables, views, clock, catalogue, updateRateMs};
  int runs = 0;
};

// A folder of its own under TMPDIR, removed with what is in it.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/vq-recording-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~TempDir() {
    if (dir_.empty()) return;
    std::string command = "rm -rf '" + dir_ + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", dir_.c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  bool made() const { return !dir_.empty(); }
  std::string path(const char* name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// This process may write no file past `bytes` until lift(); SIGXFSZ is ignored meanwhile, so a
// write there fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &oldAction_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    lift();
    sigaction(SIGXFSZ, &oldAction_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool set() const { return set_; }
  void lift() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
  struct sigaction oldAction_ {};
  bool set_ = false;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

struct FullDiskCase {
  const char* name;
  const char* tmpfsOptions;  // null: /dev/full, or a file under a size limit
  rlim_t sizeLimit;          // non-zero: a file in a folder of its own, at most this long
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class RecordingOntoAFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(RecordingOntoAFullDisk, ShowsWriteErrorKeepsMeasuringAndKeepsTheLinesWrittenBefore) {
  const FullDiskCase& c = GetParam();
  std::unique_ptr<Tmpfs> disk;
  TempDir dir;
  std::optional<FileSizeLimit> limit;
  std::string path = "/dev/full";
  if (c.tmpfsOptions != nullptr) {
    disk = std::make_unique<Tmpfs>(c.tmpfsOptions, 0);
    if (!disk->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk->reason() << ")";
    path = disk->path("run.CMM");
  } else if (c.sizeLimit > 0) {
    ASSERT_TRUE(dir.made());
    path = dir.path("run.CMM");
  }
  Measurement m;
  ASSERT_TRUE(saveOnFile(m.writer, m.ui, path, platform::CreateMode::Replace))
      << m.ui.statusText(0);
  EXPECT_EQ(m.ui.statusText(2), path);
  if (c.sizeLimit > 0) {
    limit.emplace(c.sizeLimit);
    ASSERT_TRUE(limit->set());
  }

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
  EXPECT_STREQ(m.catalogue.text(Row::WriteError), "Write error");
  EXPECT_STREQ(Catalogue::text(Language::German, Row::WriteError), "Schreibfehler");

  EXPECT_TRUE(closeRecording(m.writer, m.ui, m.catalogue));
  EXPECT_EQ(m.ui.statusText(2), "No File        ");
  if (limit) limit->lift();
  EXPECT_EQ(m.writer.sampleLines(), m.runs);
  if (!disk && !limit) {  // /dev/full keeps nothing: every line is lost
    EXPECT_EQ(m.writer.sampleLinesLost(), m.runs);
    EXPECT_EQ(m.writer.otherLinesLost(), 3);  // U, C and K
    return;
  }
  EXPECT_EQ(m.writer.sampleLinesLost(), 1 + kRunsAfterTheFault);
  EXPECT_EQ(m.writer.otherLinesLost(), 0);

  // Every line of the runs before the failing one is there whole. The failing run's line, cut by
  // the full disk, is cut off again at Close, so the file ends with a whole line.
  const std::string content = fileContent(path);
  EXPECT_EQ(content, m.twinContent().substr(0, writtenAfter[firstFailure - 1]));

  // Playback of the file shows exactly the samples whose lines are whole, with their values.
  std::atomic<bool> graphicsMode{false};
  GraphicsScreen screen{};
  bool held = false;
  TimeAxis axis;
  Tables shown;
  shown.ring.allocate(2000);
  Playback playback(shown, m.catalogue, m.ui, m.views, m.clock, platform::posixFileSystem(),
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
                         ::testing::Values(FullDiskCase{"DevFull", nullptr, 0},
                                           FullDiskCase{"TinyTmpfs", "size=8k", 0},
                                           FullDiskCase{"FileSizeLimit", nullptr, 8192}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefillCase {
  const char* name;
  bool realFile;  // a file under a size limit; otherwise the in-memory disk
};

void PrintTo(const RefillCase& c, std::ostream* os) { *os << c.name; }

class RecordingOntoADiskThatFillsAndFreesAgain : public ::testing::TestWithParam<RefillCase> {};

// The disk fills in the middle of a sample line, stays full for some runs and then has room
// again. Were the next line appended to the cut one ("M 12/18/26 1M 12/18/26 14:43:56 ..."),
// playback would drop both readings.
TEST_P(RecordingOntoADiskThatFillsAndFreesAgain, TheFileHoldsWholeLinesOnlyAndPlaysBackEveryOne) {
  constexpr int kRunsWhileFull = 5;
  constexpr int kRunsAfterwards = 5;
  const bool real = GetParam().realFile;
  platform::MemoryFileSystem memoryDisk;
  TempDir dir;
  ASSERT_TRUE(dir.made());
  const std::string path = real ? dir.path("run.CMM") : std::string("/disk/run.CMM");
  platform::FileSystem& files = real ? platform::posixFileSystem() : memoryDisk;
  Measurement m(files);
  ASSERT_TRUE(saveOnFile(m.writer, m.ui, path, platform::CreateMode::New)) << m.ui.statusText(0);

  // Room for the U, C and K lines and a few samples; 1000 is no line boundary.
  constexpr std::size_t kRoom = 1000;
  std::optional<FileSizeLimit> limit;
  if (real) {
    limit.emplace(kRoom);
    ASSERT_TRUE(limit->set());
  } else {
    memoryDisk.spaceLeft = kRoom;
  }
  while (!m.run()) ASSERT_LT(m.runs, 100) << "the disk never filled";
  const int cutRun = m.runs;
  for (int i = 0; i < kRunsWhileFull; ++i) EXPECT_TRUE(m.run()) << "run " << m.runs;
  if (real)
    limit->lift();
  else
    memoryDisk.spaceLeft = -1;
  for (int i = 0; i < kRunsAfterwards; ++i) EXPECT_FALSE(m.run()) << "run " << m.runs;
  EXPECT_TRUE(closeRecording(m.writer, m.ui, m.catalogue));

  // Every line in the file is one that the measurement wrote, in order: the line cut by the full
  // disk is completed, the lines of the runs while it stayed full are missing whole.
  const std::string content = real ? fileContent(path) : memoryDisk.content(path);
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(content.back(), '\n');
  const std::vector<std::string> fileLines = linesOf(content);
  const std::vector<std::string> wrote = linesOf(m.twinContent());
  std::size_t next = 0;
  for (const std::string& line : fileLines) {
    while (next < wrote.size() && wrote[next] != line) ++next;
    ASSERT_LT(next, wrote.size()) << "not a line the measurement wrote, or out of order: " << line;
    ++next;
  }
  EXPECT_EQ(fileLines.size(), wrote.size() - kRunsWhileFull);
  EXPECT_EQ(m.writer.sampleLinesLost(), kRunsWhileFull);
  EXPECT_EQ(m.writer.otherLinesLost(), 0);

  // Playback shows the sample of every run but those while the disk stayed full.
  std::atomic<bool> graphicsMode{false};
  GraphicsScreen screen{};
  bool held = false;
  TimeAxis axis;
  Tables shown;
  shown.ring.allocate(2000);
  Playback playback(shown, m.catalogue, m.ui, m.views, m.clock, files,
                    PlaybackLinks{graphicsMode, screen, held, axis});
  ASSERT_TRUE(playback.readStart(path));
  EXPECT_EQ(m.ui.statusText(0), "End of File reached");
  ASSERT_EQ(shown.ring.count(), 1 + m.runs - kRunsWhileFull);
  int32_t k = 1;
  for (int run = 1; run <= m.runs; ++run) {
    if (run > cutRun && run <= cutRun + kRunsWhileFull) continue;
    const SampleRecord& played = shown.ring.entry(k++);
    const SampleRecord& measured = m.tables.ring.entry(run);
    ASSERT_EQ(played.kind, entry::Sample) << run;
    EXPECT_EQ(played.time.seconds, measured.time.seconds) << run;
    EXPECT_EQ(played.time.millis, measured.time.millis) << run;
    EXPECT_FLOAT_EQ(played.portValue[0], measured.portValue[0]) << run;
  }
  playback.readStop();
}

INSTANTIATE_TEST_SUITE_P(Disks, RecordingOntoADiskThatFillsAndFreesAgain,
                         ::testing::Values(RefillCase{"InMemory", false},
                                           RefillCase{"FileSizeLimit", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ExistingNameCase {
  const char* name;
  enum Kind { File, LinkToAFile, LinkToNothing } kind;
  platform::CreateMode mode;
  Language lang;
  const char* reason;  // null: the recording opens and replaces the file
};

void PrintTo(const ExistingNameCase& c, std::ostream* os) { *os << c.name; }

class RecordingOntoAnExistingName : public ::testing::TestWithParam<ExistingNameCase> {};

// velquor-tool log creates only new files (CreateMode::New, unless --overwrite); Save on File
// replaces a file the user has confirmed in the dialog (CreateMode::Replace). Neither follows a
// symbolic link planted at the name, which in a folder that others may write to would make the
// recording overwrite or create whatever it points at.
TEST_P(RecordingOntoAnExistingName, IsReplacedOnlyWhenAllowedAndALinkIsNeverFollowed) {
  const ExistingNameCase& c = GetParam();
  TempDir dir;
  ASSERT_TRUE(dir.made());
  const std::string path = dir.path("run.CMM");
  const std::string target = dir.path("target");
  const std::string before = "someone else's data\n";
  if (c.kind == ExistingNameCase::File) {
    std::ofstream(path) << before;
  } else {
    if (c.kind == ExistingNameCase::LinkToAFile) std::ofstream(target) << before;
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  }
  Measurement m;
  m.catalogue.applyLanguage(c.lang);
  const bool opened = saveOnFile(m.writer, m.ui, path, c.mode);
  if (c.reason == nullptr) {
    ASSERT_TRUE(opened) << m.ui.statusText(0);
    EXPECT_FALSE(m.run());
    EXPECT_TRUE(closeRecording(m.writer, m.ui, m.catalogue));
    EXPECT_EQ(fileContent(path), m.twinContent());
    return;
  }
  EXPECT_FALSE(opened);
  EXPECT_FALSE(m.writer.isRecording());
  EXPECT_EQ(m.ui.statusText(0), path + ": " + c.reason);
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_EQ(S_ISLNK(st.st_mode), c.kind != ExistingNameCase::File);
  if (c.kind == ExistingNameCase::LinkToNothing)
    EXPECT_NE(access(target.c_str(), F_OK), 0) << "the link's target was created";
  else
    EXPECT_EQ(fileContent(c.kind == ExistingNameCase::File ? path : target), before);
}

constexpr const char* kLinkEnglish =
    "is a symbolic link; a recording is never written through a link";
constexpr const char* kLinkGerman =
    "ist ein symbolischer Link; eine Aufzeichnung wird nie über einen Link geschrieben";

INSTANTIATE_TEST_SUITE_P(
    Names, RecordingOntoAnExistingName,
    ::testing::Values(
        ExistingNameCase{"FileIsRefusedAsNew", ExistingNameCase::File, platform::CreateMode::New,
                         Language::English, "File exists"},
        ExistingNameCase{"FileIsReplacedWhenAllowed", ExistingNameCase::File,
                         platform::CreateMode::Replace, Language::English, nullptr},
        ExistingNameCase{"LinkToAFileIsRefusedAsNew", ExistingNameCase::LinkToAFile,
                         platform::CreateMode::New, Language::English, "File exists"},
        ExistingNameCase{"LinkToAFileIsNotFollowedWhenReplacing", ExistingNameCase::LinkToAFile,
                         platform::CreateMode::Replace, Language::English, kLinkEnglish},
        ExistingNameCase{"LinkToAFileIsNotFollowedGerman", ExistingNameCase::LinkToAFile,
                         platform::CreateMode::Replace, Language::German, kLinkGerman},
        ExistingNameCase{"DanglingLinkIsRefusedAsNew", ExistingNameCase::LinkToNothing,
                         platform::CreateMode::New, Language::English, "File exists"},
        ExistingNameCase{"DanglingLinkCreatesNothingWhenReplacing", ExistingNameCase::LinkToNothing,
                         platform::CreateMode::Replace, Language::English, kLinkEnglish}),
    [](const auto& info) { return std::string(info.param.name); });

// The disk of the in-memory file system, whose syncs a test can watch and hold.
struct WatchedSyncs {
  WatchedSyncs() {
    disk.onSync = [this] {
      std::unique_lock<std::mutex> lock(mutex);
      times.push_back(std::chrono::steady_clock::now());
      changed.notify_all();
      changed.wait_for(lock, std::chrono::seconds(20), [this] { return !hold; });
    };
  }
  // Waits until `n` syncs have begun; false after 10 s.
  bool waitForSyncs(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return times.size() >= n; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      hold = false;
    }
    changed.notify_all();
  }

  platform::MemoryFileSystem disk;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::chrono::steady_clock::time_point> times;
  bool hold = false;
};

// Without a sync the system may keep written lines in memory for a long time, and a power cut
// loses them. A sync is brought about at most once a second, and once more at Close.
TEST(RecordingSync, LinesReachTheDiskAtMostOnceASecondAndAtClose) {
  WatchedSyncs syncs;
  Measurement m(syncs.disk);
  const auto opened = std::chrono::steady_clock::now();
  ASSERT_TRUE(saveOnFile(m.writer, m.ui, "/disk/run.CMM", platform::CreateMode::New));
  EXPECT_FALSE(m.run());
  ASSERT_TRUE(syncs.waitForSyncs(1));
  EXPECT_FALSE(m.run());
  ASSERT_TRUE(syncs.waitForSyncs(2));
  {
    std::lock_guard<std::mutex> lock(syncs.mutex);
    EXPECT_GE(syncs.times[0] - opened, RecordingSyncer::kPeriod);
    EXPECT_GE(syncs.times[1] - syncs.times[0], RecordingSyncer::kPeriod);
  }
  EXPECT_FALSE(m.run());
  EXPECT_TRUE(closeRecording(m.writer, m.ui, m.catalogue));
  EXPECT_EQ(syncs.disk.syncCount(), 3);
  EXPECT_EQ(syncs.disk.syncedSize(), syncs.disk.content("/disk/run.CMM").size());
  EXPECT_EQ(syncs.disk.content("/disk/run.CMM"), m.twinContent());
}

TEST(RecordingSync, ASyncThatHangsDoesNotHoldUpTheEvaluation) {
  WatchedSyncs syncs;
  syncs.hold = true;
  Measurement m(syncs.disk);
  ASSERT_TRUE(saveOnFile(m.writer, m.ui, "/disk/run.CMM", platform::CreateMode::New));
  EXPECT_FALSE(m.run());
  ASSERT_TRUE(syncs.waitForSyncs(1));
  // The sync is under way and does not return; the evaluation goes on writing its lines.
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(m.run());
  EXPECT_EQ(m.tables.ring.count(), 1 + m.runs);
  EXPECT_EQ(syncs.disk.content("/disk/run.CMM"), m.twinContent());
  syncs.release();
  EXPECT_TRUE(closeRecording(m.writer, m.ui, m.catalogue));
  EXPECT_EQ(syncs.disk.syncedSize(), m.twinContent().size());
}

TEST(RecordingOntoAReadOnlyDisk, NamesTheSystemErrorAndTheMeasurementGoesOnWithoutRecording) {
  Tmpfs disk("size=8k", MS_RDONLY);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.reason() << ")";
  Measurement m;
  const std::string path = disk.path("run.CMM");
  EXPECT_FALSE(saveOnFile(m.writer, m.ui, path, platform::CreateMode::Replace));
  EXPECT_EQ(m.ui.statusText(0), path + ": Read-only file system");
  EXPECT_FALSE(m.writer.isRecording());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(m.run());
  EXPECT_EQ(m.tables.ring.count(), 4);
  EXPECT_EQ(m.writeErrors(), 0);
}

}  // namespace
}  // namespace vq
