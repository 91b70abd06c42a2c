/*
 * Runs SimulatedMeter as a live device and plays the program at its other end. started() parses an
 * option text and starts the meter, a SlaveEnd opens its path or link, and the tests send the poll
 * byte 'D' or just listen to the GDM 705 stream. What arrives is compared with the output of a
 * FrameSource built from the same options, or decoded by decodeSent(). The meter works on its own
 * thread, so its counters and state are awaited with eventually() where no received byte proves
 * that it has got there.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/FrameSource.h"
#include "sim/SimulatedMeter.h"
#include "tests/sim/SimDecode.h"
#include "tests/sim/SlaveEnd.h"

namespace vq {
namespace {

using simtest::decodeSent;
using simtest::SlaveEnd;
using Clock = std::chrono::steady_clock;

SimOptions parse(const std::string& text) {
  SimOptions o;
  std::string error;
  EXPECT_TRUE(parseSimOptions(text, o, error)) << text << ": " << error;
  return o;
}

// The meter comes back running. Holding it by pointer lets a test destroy it at a chosen moment,
// and without a link it is reached through path() alone.
std::unique_ptr<SimulatedMeter> started(const std::string& text, const std::string& link = {}) {
  auto meter = std::make_unique<SimulatedMeter>(parse(text), link);
  std::string error;
  EXPECT_TRUE(meter->start(error)) << error;
  return meter;
}

// Type 4, the VC 506, ends its frame with CR; the other polled meters send 14 bytes. At the
// timeout the result is simply shorter, which the caller's comparison shows. The GDM 705 does not
// fit here, as its transmission takes 26 bytes.
std::string readFrame(SlaveEnd& end, int meterType, int timeoutMs = 3000) {
  return meterType == 4 ? end.readThrough('\r', timeoutMs) : end.read(14, timeoutMs);
}

// Waits for a condition that another thread brings about; generous, never a timing check.
template <class Condition>
bool eventually(Condition condition, int timeoutMs = 5000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tried before the deadline is looked at, so it gets at least one chance even
  // after a long delay.
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    usleep(5000);
  }
  return true;
}

// A private directory for the links, so that test runs side by side do not meet at the same path.
class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/vqsim-XXXXXX";
    // mkdtemp() writes the chosen name over the X's, so it needs the string's own writable buffer.
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempDir() {
    // rmdir() removes only an empty directory, so the files go first. A link the meter has already
    // removed makes unlink() fail, which does not matter here.
    for (const std::string& f : files_) unlink(f.c_str());
    rmdir(path_.c_str());
  }
  // Creates nothing; it only builds the path and notes it for removal.
  std::string file(const std::string& name) {
    files_.push_back(path_ + "/" + name);
    return files_.back();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

std::string linkTarget(const std::string& link) {
  char buf[PATH_MAX];
  // readlink() adds no terminating NUL, so the string is built from the returned length. A missing
  // link gives an empty string.
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

TEST(SimulatedMeterTest, PolledMetersAnswerEveryPollByteWithOneFrame) {
  const char* meters[] = {"metrix35:fast=1,value=-0.001234",
                          "metrix375:fast=1,function=OH,value=3300", "metrix45:fast=1,value=12.345",
                          "vc506:fast=1,function=FR,value=50"};
  for (const char* options : meters) {
    SCOPED_TRACE(options);
    auto meter = started(options);
    const int type = meter->options().meterType;
    // The value does not change between polls, so frame 1 serves as the expected answer to all
    // three.
    const std::string expected = FrameSource(meter->options()).frameAt(1);
    SlaveEnd end(meter->path());
    ASSERT_TRUE(end.ok());

    // Bytes other than the poll byte go unanswered.
    ASSERT_TRUE(end.send("x?"));
    EXPECT_EQ(end.read(1, 200), "");
    ASSERT_TRUE(end.send("D"));
    const std::string frame = readFrame(end, type);
    EXPECT_EQ(frame, expected);
    EXPECT_TRUE(decodeSent(type, frame).valid);
    // Two polls at once: two frames, nothing more.
    ASSERT_TRUE(end.send("DD"));
    EXPECT_EQ(readFrame(end, type), expected);
    EXPECT_EQ(readFrame(end, type), expected);
    EXPECT_EQ(end.read(1, 200), "");
    // One poll and then two make three; the "x?" sent earlier is not counted.
    EXPECT_EQ(meter->pollsSeen(), 3u);
    EXPECT_EQ(meter->framesSent(), 3u);
  }
}

TEST(SimulatedMeterTest, WithoutFastModeBytesLeaveAtTheLineSpeed) {
  // The reply delay is set to zero so that the time measured below comes from the bytes alone.
  auto meter = started("metrix35:value=1,delay_ms=0");
  SlaveEnd end(meter->path());
  const auto begin = Clock::now();
  ASSERT_TRUE(end.send("D"));
  EXPECT_EQ(end.read(14, 5000).size(), 14u);
  // 14 bytes at 1200 baud take about 117 ms; only a lower bound is safe to check.
  EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(80));
}

// Splits what the GDM 705 sent into the parts between STX and ETX.
std::vector<std::string> gdmFrames(const std::string& stream) {
  std::vector<std::string> frames;
  size_t pos = 0;
  while ((pos = stream.find('\x02', pos)) != std::string::npos) {
    const size_t end = stream.find('\x03', pos);
    // The stream may be cut anywhere, so a last part without its ETX is dropped. Complete parts
    // keep both markers, which decodeSent() expects.
    if (end == std::string::npos) break;
    frames.push_back(stream.substr(pos, end - pos + 1));
    pos = end + 1;
  }
  return frames;
}

TEST(SimulatedMeterTest, GdmStreamsFramesUnpolledAndSendsAScreenBlockWhenAsked) {
  auto meter = started("gdm705:fast=1,interval_ms=5,wave=ramp,value=1,amplitude=1,period=10");
  SlaveEnd end(meter->path());
  // Room for twelve transmissions of 26 bytes; ten are asked for, which leaves some slack. The
  // ramp starts at 1 with an amplitude of 1, so the values stay from 1 up to, but not including,
  // 2.
  const std::vector<std::string> frames = gdmFrames(end.read(26 * 12, 5000));
  ASSERT_GE(frames.size(), 10u);
  for (const std::string& f : frames) {
    ASSERT_EQ(f.size(), 26u);
    const Reading r = decodeSent(5, f);
    EXPECT_TRUE(r.valid) << f;
    EXPECT_GE(r.value(), 1.0f);
    EXPECT_LT(r.value(), 2.0f);
  }
  EXPECT_EQ(meter->pollsSeen(), 0u);

  ScreenImage image{};
  // Modulo 256, steps of 5 give 256 different values in a row, so a shifted or swapped byte is
  // noticed.
  for (size_t k = 0; k < image.size(); ++k) image[k] = static_cast<uint8_t>(k * 5 + 1);
  meter->sendScreen(image);
  // The block comes between two frames: find STX 'Z' and take the 1027 bytes from there.
  std::string stream;
  size_t at = std::string::npos;
  ASSERT_TRUE(eventually([&] {
    // The text is collected over several calls, since the block can be split between reads.
    // Searching it from the start each time also finds an STX and 'Z' that arrived separately.
    stream += end.read(512, 50);
    at = stream.find("\x02Z");
    return at != std::string::npos && stream.size() >= at + kScreenBlockBytes;
  }));
  EXPECT_EQ(stream.substr(at, kScreenBlockBytes), buildGdm705ScreenBlock(image));
  EXPECT_EQ(meter->screensSent(), 1u);
  EXPECT_EQ(decodeSent(5, stream.substr(at + kScreenBlockBytes, 26)).valid, true);
}

TEST(SimulatedMeterTest, GdmSendsConfiguredScreenBlocksBetweenFrames) {
  auto meter = started("gdm705:fast=1,interval_ms=5,screen_every=3,screen=checker");
  SlaveEnd end(meter->path());
  std::string stream;
  size_t at = std::string::npos;
  ASSERT_TRUE(eventually([&] {
    stream += end.read(512, 50);
    at = stream.find("\x02Z");
    return at != std::string::npos && stream.size() >= at + kScreenBlockBytes;
  }));
  EXPECT_EQ(stream.substr(at, kScreenBlockBytes),
            buildGdm705ScreenBlock(screenPattern(ScreenPattern::Checker)));
  // Three frames came before it, ending right where the block starts.
  const std::vector<std::string> before = gdmFrames(stream.substr(0, at));
  // Must hold before the next check: with fewer than 26 bytes in front of the block, the unsigned
  // at - 26 would wrap round.
  ASSERT_GE(before.size(), 3u);
  EXPECT_EQ(stream.substr(at - 26, 26), before.back());
}

TEST(SimulatedMeterTest, NewOptionsTakeEffectFromTheNextFrame) {
  auto meter = started("metrix375:fast=1,value=1");
  SlaveEnd end(meter->path());
  ASSERT_TRUE(end.send("D"));
  EXPECT_FLOAT_EQ(decodeSent(2, end.read(14, 3000)).value(), 1.0f);
  // setOptions() takes a whole set, so the current one is copied and changed; anything not touched
  // here, such as fast, stays.
  SimOptions next = meter->options();
  next.function = "AC";
  next.wave.offset = -2.5;
  meter->setOptions(next);
  ASSERT_TRUE(end.send("D"));
  const Reading r = decodeSent(2, end.read(14, 3000));
  EXPECT_FLOAT_EQ(r.value(), -2.5f);
  EXPECT_EQ(r.modeLetter, 'A');
  // The count runs on across the change of options.
  EXPECT_EQ(meter->framesSent(), 2u);
}

TEST(SimulatedMeterTest, SilenceFromAFrameOnAndForADuration) {
  auto forever = started("metrix35:fast=1,silent_after=2");
  SlaveEnd end(forever->path());
  ASSERT_TRUE(end.send("D"));
  EXPECT_EQ(end.read(14, 3000).size(), 14u);
  ASSERT_TRUE(end.send("D"));
  EXPECT_EQ(end.read(14, 3000).size(), 14u);
  ASSERT_TRUE(end.send("D"));
  EXPECT_EQ(end.read(1, 300), "");
  // The third poll is still read and counted while the meter is silent; only the answer is
  // withheld. No byte comes back to show it, hence the wait.
  EXPECT_TRUE(eventually([&] { return forever->pollsSeen() == 3; }));
  EXPECT_EQ(forever->framesSent(), 2u);

  // Silent from the start for a second, then answering again.
  auto brief = started("vc506:fast=1,silent_ms=1000");
  SlaveEnd vc(brief->path());
  ASSERT_TRUE(vc.send("D"));
  EXPECT_EQ(vc.read(1, 100), "");
  // Longer by itself than the 1000 ms of silence, which began no later than the return of
  // started().
  usleep(1100 * 1000);
  ASSERT_TRUE(vc.send("D"));
  EXPECT_EQ(vc.readThrough('\r', 3000).back(), '\r');

  // Forced silence on top, for a GDM 705 too: the stream stops and resumes.
  auto gdm = started("gdm705:fast=1,interval_ms=5");
  SlaveEnd g(gdm->path());
  EXPECT_EQ(g.read(26, 3000).size(), 26u);
  gdm->setSilent(true);
  usleep(100 * 1000);
  // The count is more than will arrive, so this empties the terminal until its time is up.
  // Otherwise frames sent before the silence would fail the next check.
  g.read(100000, 100);  // what was under way
  EXPECT_EQ(g.read(1, 200), "");
  gdm->setSilent(false);
  EXPECT_EQ(g.read(26, 3000).size(), 26u);
}

TEST(SimulatedMeterTest, GarbageAndASplitFrameArriveAsConfigured) {
  auto meter =
      started("metrix35:fast=1,value=1.5,garbage=2,garbage_byte=0x01,split=6,split_ms=1500");
  const Transmission tx = FrameSource(meter->options()).transmissionAt(1);
  // 14 bytes of frame and 2 of garbage. The split position counts over all 16, so 6 bytes come
  // first and 10 follow.
  ASSERT_EQ(tx.bytes.size(), 16u);
  SlaveEnd end(meter->path());
  ASSERT_TRUE(end.send("D"));
  // The first part, then a pause far longer than this read waits.
  EXPECT_EQ(end.read(16, 500), tx.bytes.substr(0, 6));
  EXPECT_EQ(end.read(10, 5000), tx.bytes.substr(6));
  EXPECT_EQ(meter->framesSent(), 1u);
}

TEST(SimulatedMeterTest, DisappearsAndReappearsAtTheSameLink) {
  TempDir dir;
  const std::string link = dir.file("com1");
  auto meter = std::make_unique<SimulatedMeter>(parse("metrix45:fast=1,value=2"), link);
  std::mutex m;
  std::vector<std::string> announced;
  // Set before start() so that the first path is announced too. The listener and the check at the
  // end both lock m, as the call may come from another thread.
  meter->setPathListener([&](const std::string& device) {
    std::lock_guard<std::mutex> lock(m);
    announced.push_back(device);
  });
  std::string error;
  ASSERT_TRUE(meter->start(error)) << error;
  const std::string first = meter->devicePath();
  EXPECT_EQ(linkTarget(link), first);

  SlaveEnd old(link);
  ASSERT_TRUE(old.send("D"));
  EXPECT_EQ(old.read(14, 3000).size(), 14u);

  meter->disappear();
  EXPECT_FALSE(meter->present());
  EXPECT_EQ(meter->devicePath(), "");
  struct stat st {};
  // lstat() looks at the link itself; stat() would follow it and also fail on a link left
  // dangling.
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link outlived the meter";
  EXPECT_TRUE(old.hungUp(2000));

  ASSERT_TRUE(meter->reappear());
  const std::string second = meter->devicePath();
  EXPECT_NE(second, "");
  EXPECT_EQ(linkTarget(link), second);
  // The old descriptor belongs to the terminal that went away, so the link has to be opened anew.
  SlaveEnd again(link);
  ASSERT_TRUE(again.send("D"));
  EXPECT_EQ(decodeSent(3, again.read(14, 3000)).mantissa, 2000);
  EXPECT_EQ(meter->appearances(), 2u);
  // One frame before the disappearance and one after: the count survives it.
  EXPECT_EQ(meter->framesSent(), 2u);
  {
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(announced, (std::vector<std::string>{first, second}));
  }
  meter->stop();
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "stop() left the link behind";
}

TEST(SimulatedMeterTest, VanishesAfterItsFramesAndComesBackByItself) {
  TempDir dir;
  const std::string link = dir.file("gdm");
  auto meter = started("metrix35:fast=1,vanish_after=2,reappear_ms=300", link);
  SlaveEnd end(link);
  ASSERT_TRUE(end.send("DD"));
  // Both frames, 2 x 14 bytes, must still arrive in full although the meter vanishes right after
  // the second.
  EXPECT_EQ(end.read(28, 3000).size(), 28u);
  EXPECT_TRUE(end.hungUp(3000));
  // The second appearance alone is not enough; the meter must also be present when the link is
  // opened.
  ASSERT_TRUE(eventually([&] { return meter->appearances() == 2 && meter->present(); }));
  SlaveEnd back(link);
  ASSERT_TRUE(back.ok());
  ASSERT_TRUE(back.send("D"));
  EXPECT_EQ(back.read(14, 3000).size(), 14u);
}

TEST(SimulatedMeterTest, StopIsPromptInAPauseAndWhenNobodyReads) {
  // Stuck in a one-minute pause in the middle of a frame.
  auto split = started("metrix35:fast=1,split=3,split_ms=60000");
  SlaveEnd end(split->path());
  ASSERT_TRUE(end.send("D"));
  EXPECT_EQ(end.read(3, 3000).size(), 3u);
  auto begin = Clock::now();
  split->stop();
  // Five seconds is generous for a busy machine, yet far below the 60 seconds of the pause, so
  // stop() has to interrupt the wait.
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(5));

  // A GDM 705 streaming into a terminal whose input queue is full.
  auto gdm = started("gdm705:fast=1,interval_ms=0");
  // Nobody reads, so with no interval between frames this gives the queue time to fill up.
  usleep(300 * 1000);
  begin = Clock::now();
  // Destroys the meter without calling stop(), so the destructor must end the thread promptly as
  // well.
  gdm.reset();
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(5));
}

}  // namespace
}  // namespace vq
