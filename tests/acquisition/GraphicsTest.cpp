// The GDM 705 graphics mode: reassembly of screen blocks from the line, the screen image built
// from a block, the start of the mode, and the transfer against a simulated GDM 705.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/Acquisition.h"
#include "acquisition/AcquisitionState.h"
#include "acquisition/Detection.h"
#include "acquisition/Graphics.h"
#include "acquisition/GraphicsBlock.h"
#include "acquisition/GraphicsReceiver.h"
#include "acquisition/testing/ScriptedDialogs.h"
#include "core/Catalogue.h"
#include "core/RecordingWriter.h"
#include "core/Tables.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemoryFileSystem.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/ScriptedUi.h"
#include "sim/ScreenBlock.h"
#include "tests/acquisition/DetectTestSupport.h"

namespace vq {
namespace {

using detecttest::Bench;
using detecttest::eventually;
using detecttest::LineBehaviour;
using detecttest::streamingGdm705;
using platform::Answer;

// A linear congruential generator with a fixed seed, so each run gives the same bytes and a
// failure can be repeated. The byte comes from bits 16 to 23 because the lowest bits of such a
// generator repeat after a few steps.
ScreenImage pseudoRandomImage() {
  ScreenImage image{};
  uint32_t x = 12345;
  for (auto& b : image) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return image;
}

// An image with zero bytes and bytes of 0xA0, for the Z line's "%2x".
ScreenImage sparseImage() {
  ScreenImage image{};
  // Bytes 0, 7, 14 and so on become 0xA0, the others stay zero. With "%2x" these print as "a0" and
  // " 0", and the 0x05 below as " 5", so the recorded line shows whether one-digit values are
  // padded with a space.
  for (std::size_t k = 0; k < image.size(); k += 7) image[k] = 0xA0;
  image[1] = 0x05;
  return image;
}

std::string block(const ScreenImage& image) { return buildGdm705ScreenBlock(image); }

// A GDM 705 measurement frame as it streams between screens.
std::string frame() {
  // STX, 24 characters and ETX make 26 bytes. The literal is in pieces because a \x escape takes
  // every hex digit that follows it: "\x02AA" in one piece would be read as a single, too large
  // character.
  return "\x02"
         "AA  1.234 VD            "
         "\x03";
}

// Feeds the assembler as the line would: the bytes of a burst follow each other closely, so a
// read is only cut short where its burst ends (the gap before the next burst).
std::vector<GraphicsScreen> assemble(const std::vector<std::string>& bursts) {
  // One assembler serves all bursts, so what it keeps from a cut-off block is still there when the
  // next burst begins, as on a real line.
  auto assembler = std::make_unique<ScreenBlockAssembler>();
  std::vector<GraphicsScreen> screens;
  for (const std::string& burst : bursts) {
    std::size_t pos = 0;
    while (pos < burst.size()) {
      // A read gets all that wanted() asks for unless the burst runs out first. A count below
      // wanted() is thus the only sign of a gap the assembler gets. wanted() has to be above zero
      // here, or the loop would not advance.
      const std::size_t n = std::min(assembler->wanted(), burst.size() - pos);
      std::memcpy(assembler->target(), burst.data() + pos, n);
      pos += n;
      // The screen is built as soon as received() reports a complete block, before the next read
      // can write to target() again.
      if (assembler->received(n)) screens.push_back(buildGraphicsScreen(assembler->block()));
    }
  }
  return screens;
}

struct AssemblyCase {
  const char* name;
  std::vector<std::string> bursts;
  std::vector<ScreenImage> expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would dump the raw bytes of the bursts and images.
void PrintTo(const AssemblyCase& c, std::ostream* os) { *os << c.name; }

class ScreenAssemblyTest : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(ScreenAssemblyTest, FindsExactlyTheCompleteBlocks) {
  const std::vector<GraphicsScreen> screens = assemble(GetParam().bursts);
  // The counts have to agree before the loop, which indexes both vectors with the same i. This is
  // also what catches a broken block that was taken for a screen.
  ASSERT_EQ(screens.size(), GetParam().expected.size());
  for (std::size_t i = 0; i < screens.size(); ++i) {
    EXPECT_TRUE(screens[i] == GetParam().expected[i]) << "screen " << i;
  }
}

// Two different pictures, so a case that drops one block and keeps the other shows which one came
// through, and TwoBlocksInOneBurst also checks their order.
const ScreenImage kRamp = screenPattern(ScreenPattern::Ramp);
const ScreenImage kChecker = screenPattern(ScreenPattern::Checker);

// Replaces the last byte and keeps the length, so nothing but the check of the end character can
// reject the block.
std::string withoutEtx(const ScreenImage& image) {
  std::string b = block(image);
  b.back() = 'x';
  return b;
}

// The numbers place the STX: 90 filler bytes put it in the 91st place, 103 in the 104th, where its
// 'Z' comes only with the following read. The "\x02Q" cases offer an STX that starts no block, and
// the real block after it must still be found. The garbage string is given its length, 5, because
// it holds a zero byte that would otherwise end it. A block has 1027 bytes: ShortBlockIsDropped
// sends 1000 of them, and BlockSplitByAGapIsDropped sends 500 and 527, which must not be joined
// across the gap.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenAssemblyTest,
    ::testing::Values(
        AssemblyCase{"BlockAlone", {block(kRamp)}, {kRamp}},
        AssemblyCase{"FramesBeforeTheBlock", {frame() + frame() + frame() + block(kRamp)}, {kRamp}},
        AssemblyCase{"GarbageBeforeStx",
                     {std::string("\xff\x00\x03\x02Q", 5) + std::string(45, '\x80') + block(kRamp)},
                     {kRamp}},
        AssemblyCase{"StartWithinTheLast26BytesOfTheSearchRead",
                     {std::string(90, 'x') + block(kChecker)},
                     {kChecker}},
        AssemblyCase{
            "StxAsTheLastOfTheSearchRead", {std::string(103, 'x') + block(kChecker)}, {kChecker}},
        AssemblyCase{"StxAsTheLastButNoZAfterIt",
                     {std::string(103, 'x') + "\x02Q" + block(kChecker)},
                     {kChecker}},
        AssemblyCase{
            "ShortBlockIsDropped", {block(kRamp).substr(0, 1000), block(kChecker)}, {kChecker}},
        AssemblyCase{"BlockSplitByAGapIsDropped",
                     {block(kChecker).substr(0, 500), block(kChecker).substr(500), block(kRamp)},
                     {kRamp}},
        AssemblyCase{"MissingEtxIsDropped", {withoutEtx(kRamp) + block(kChecker)}, {kChecker}},
        AssemblyCase{"TwoBlocksInOneBurst", {block(kRamp) + block(kChecker)}, {kRamp, kChecker}},
        AssemblyCase{"NoBlockAtAll", {std::string(5000, '\x02'), frame() + frame()}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A round trip through the simulator's block builder and back. Blank and Full look the same in any
// byte order, so the uneven images are what expose a misplaced byte. An error made alike in both
// directions would cancel out; the next test therefore uses fixed positions.
TEST(ScreenImageTest, BuildUndoesTheMetersByteOrder) {
  for (const ScreenImage& image : {kRamp, kChecker, screenPattern(ScreenPattern::Blank),
                                   screenPattern(ScreenPattern::Full), pseudoRandomImage()}) {
    const std::string b = block(image);
    EXPECT_TRUE(buildGraphicsScreen(reinterpret_cast<const uint8_t*>(b.data())) == image);
  }
}

TEST(ScreenImageTest, StepsOnABlockOfKnownBytes) {
  // block[k + 3] = k; block[2] = 0xEE; the last byte, block[1026], is the ETX.
  std::vector<uint8_t> b(kScreenBlockSize);
  b[0] = 0x02;
  b[1] = 'Z';
  b[2] = 0xEE;
  // Stored modulo 256, so block[1003] holds 1000 & 0xFF = 232. The values repeat every 256 bytes,
  // while 0xEE in block[2] is followed through the steps by its own expectation below.
  for (std::size_t k = 0; k + 3 < kScreenBlockSize; ++k) b[k + 3] = static_cast<uint8_t>(k);
  // Has to come after the loop, whose last step, k = 1023, writes 255 to this same byte.
  b[kScreenBlockSize - 1] = 0x03;
  const GraphicsScreen s = buildGraphicsScreen(b.data());
  // The screen is 8 pages of 128 bytes. Most bytes just lose the 3 bytes of offset, as 0 and 1000
  // do; the expectations after these two follow bytes 63 and 127 of a page, which also change
  // places.
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1000], 1000 & 0xFF);
  EXPECT_EQ(s[63], 127);   // exchanged with byte 127
  EXPECT_EQ(s[127], 191);  // page 1's byte 127 after its exchange, moved up
  // Byte 895 is page 6's byte 127. It comes from page 7's byte 127, which had received byte 959 in
  // the exchange: 959 & 0xFF = 191.
  EXPECT_EQ(s[895], 959 & 0xFF);
  EXPECT_EQ(s[1023], 63);  // page 0's byte 127 after its exchange, moved to the last page
  // block[2] stands in for byte 1023, where the plain offset would give the ETX. Page 7's exchange
  // of its bytes 63 and 127 then takes it to 896 + 63 = 959.
  EXPECT_EQ(s[959], 0xEE);
}

// The expected text is built here independently of the recorder. "%2x" pads with a space, not a
// zero, so each byte takes two characters and the buffer needs a third for the terminating zero.
std::string zLine(const ScreenImage& image) {
  std::string line = "Z ";
  for (uint8_t b : image) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%2x", b);
    line += hex;
  }
  return line + "\n";
}

// Counts the transfers the readers run, and runs the real one.
class CountingTransfer : public GraphicsTransfer {
 public:
  explicit CountingTransfer(GraphicsTransfer& inner) : inner_(inner) {}
  void run(int port) override {
    // Counted before the inner transfer runs, so the number tells how many transfers were begun,
    // even while one is still going on. It is atomic because a reader thread adds to it while the
    // test reads it.
    runs.fetch_add(1);
    inner_.run(port);
  }
  std::atomic<int> runs{0};

 private:
  GraphicsTransfer& inner_;
};

// The graphics start with the program's worker threads: the reader of the graphics port runs the
// transfer once its start event comes.
class GraphicsTest : public ::testing::Test {
 protected:
  // The transfer is set before the threads start, so no reader can wake without one. The
  // constructor's body runs after all members exist, which makes it sound to hand out the address
  // of a member declared last.
  GraphicsTest() {
    catalogue.applyLanguage(Language::English);
    acquisition.setGraphicsTransfer(&transfers);
    acquisition.start();
  }

  // The threads have to end here: receiver and transfers are declared after acquisition and so are
  // destroyed before it, and a reader still running would use them. Some tests have already
  // stopped or shut down by now, so both calls must bear being repeated.
  void TearDown() override {
    stop();
    acquisition.shutdown();
  }

  GraphicsStartResult start() {
    EXPECT_TRUE(bench.started());
    return startGraphicsMode(
        GraphicsStartContext{tables, state, catalogue, ui, launcher, recorder, bench.opener(),
                             [this] { ++playbacksEnded; },
                             [this](int port, std::shared_ptr<platform::SerialPort> line) {
                               // The line is stored before the reader is started, so a reader that
                               // wakes at once finds its connection.
                               acquisition.setConnection(port, std::move(line));
                               acquisition.startReader(port);
                             }});
  }

  // The reader half of Stop; true when the reader acknowledged in time.
  bool stop() {
    // The order matters: the lines are closed only after the wait for the reader, so that a
    // transfer under way does not lose its line in the middle of a read. The mode flags in state
    // are left as they are.
    acquisition.requestStop();
    const bool acknowledged = acquisition.awaitStopped();
    acquisition.closeConnections();
    return acknowledged;
  }

  template <class T>
  int posted() const {
    return bus.count<T>(WindowId::ChartView);
  }

  // The order of the members is part of the setup. Many take references to earlier ones, as the
  // recorder does to updateRateMs and the receiver to screen and acquisition, so each is declared
  // after what it uses and destroyed before it.
  Tables tables;
  AcquisitionState state;
  Catalogue catalogue;
  platform::testing::ScriptedUi ui;
  platform::testing::RecordingBus bus;
  ViewRouter views{bus};
  platform::testing::ManualClock clock;
  platform::MemoryFileSystem files;
  int32_t updateRateMs = 1000;
  RecordingWriter recorder{tables, catalogue, clock, files, updateRateMs};
  fakes::CountingDetection launcher;
  GraphicsScreen screen{};
  Bench bench;
  int playbacksEnded = 0;
  Acquisition acquisition{tables, state, views, catalogue};
  GraphicsReceiver receiver{tables, state, screen, recorder, views, acquisition};
  CountingTransfer transfers{receiver};
};

TEST_F(GraphicsTest, WithoutAGdmAssignedTheGdmOnlyDetectionRuns) {
  // The flags get the opposite of the values expected after the start, so the checks below prove
  // that the start wrote them.
  tables.ports[0].meterType = meter::Metrix35;
  state.stopRequested = true;
  tables.ports[1].pollPending = true;
  tables.ports[1].modePending = false;

  EXPECT_EQ(start(), GraphicsStartResult::DetectionStarted);

  EXPECT_EQ(launcher.kinds, std::vector<DetectionKind>{DetectionKind::Gdm705Only});
  EXPECT_TRUE(bench.opened().empty());
  EXPECT_FALSE(state.stopRequested);
  EXPECT_FALSE(tables.ports[1].pollPending);
  EXPECT_TRUE(tables.ports[1].modePending);
  EXPECT_FALSE(state.measurementRunning);
}

// One way in which opening or configuring the port fails, with the message box expected for it.
// The text is compared exactly up to the end of `message`.
struct SetupFailure {
  const char* name;
  std::optional<platform::ConfigureResult> configure;  // none: the port cannot be opened
  const char* message;  // then a line break and what the code means, when `explained`
  bool explained;
};
void PrintTo(const SetupFailure& c, std::ostream* os) { *os << c.name; }

class GraphicsSetupFailureTest : public GraphicsTest,
                                 public ::testing::WithParamInterface<SetupFailure> {};

TEST_P(GraphicsSetupFailureTest, ReportsTheStepOnTheHighestGdmPortAndAborts) {
  // Two ports have a GDM 705, and the one on port 0 would work. That only index 2 is opened shows
  // that the highest is chosen and that its failure does not lead to a try on the other. The
  // messages count from 1, hence "Port 3".
  tables.ports[0].meterType = meter::Gdm705;
  tables.ports[2].meterType = meter::Gdm705;
  bench.attach(0, streamingGdm705());
  if (GetParam().configure) {
    LineBehaviour failing;
    failing.configureFailure = GetParam().configure;
    bench.attach(2, streamingGdm705(), failing);
  }

  EXPECT_EQ(start(), GraphicsStartResult::Failed);

  EXPECT_EQ(bench.opened(), std::vector<int>{2});
  const auto boxes = ui.messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string message = GetParam().message;
  EXPECT_EQ(boxes[0].text.substr(0, message.size()), message);
  // The minimum keeps substr from throwing when the box holds less text than expected; the
  // comparison above then reports the difference. For an explained code only a line break and some
  // text after it are required, not its wording.
  const std::string rest = boxes[0].text.substr(std::min(message.size(), boxes[0].text.size()));
  if (GetParam().explained) {
    EXPECT_TRUE(rest.size() > 1 && rest[0] == '\n') << boxes[0].text;
  } else {
    EXPECT_EQ(rest, "");
  }
  EXPECT_EQ(boxes[0].buttons, platform::Buttons::Ok);
  EXPECT_EQ(ui.statusText(0), "Error detected abort");
  for (const auto& line : bench.lines()) EXPECT_TRUE(line->closed());
  EXPECT_FALSE(state.measurementRunning);
  EXPECT_FALSE(state.graphicsMode);
  EXPECT_EQ(acquisition.connection(2), nullptr);
  EXPECT_FALSE(acquisition.readerActive(2));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GraphicsSetupFailureTest,
    ::testing::Values(
        SetupFailure{"Open", std::nullopt, "Port 3\nNo Creation of Port\nError number : 2", true},
        SetupFailure{"LineOptions",
                     platform::ConfigureResult{platform::ConfigureStep::LineOptions, 22},
                     "Port 3\nNo Settings of Port\nError Nr : 22", false},
        SetupFailure{"QueueSizes",
                     platform::ConfigureResult{platform::ConfigureStep::QueueSizes, 22},
                     "Port 3\nNo Settings of Cache\nParameter for Port\nError number : 22", false},
        SetupFailure{"ModemLines",
                     platform::ConfigureResult{platform::ConfigureStep::ModemLines, 22},
                     "Port 3\nNo Creation of Port\nError number : 22", false},
        SetupFailure{"Timeouts", platform::ConfigureResult{platform::ConfigureStep::Timeouts, 5},
                     "Port 3\nNo Setting of Timing\nParameter for Port\nError Nr : 5", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct NoDataCase {
  const char* name;
  Answer answer;
  GraphicsStartResult result;
};
void PrintTo(const NoDataCase& c, std::ostream* os) { *os << c.name; }

class GraphicsNoDataTest : public GraphicsTest, public ::testing::WithParamInterface<NoDataCase> {};

TEST_P(GraphicsNoDataTest, AsksWhetherToStartAnyway) {
  tables.ports[0].meterType = meter::Gdm705;
  bench.attach(0, Bench::silent(streamingGdm705()));
  // Queued before the start, because start() returns only after the question has been answered.
  ui.queueAnswer(GetParam().answer);

  EXPECT_EQ(start(), GetParam().result);

  const auto boxes = ui.messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "There were no data from COM1\nShall I continue or cancel?");
  EXPECT_EQ(boxes[0].buttons, platform::Buttons::OkCancel);
  const bool started = GetParam().result == GraphicsStartResult::Started;
  EXPECT_EQ(state.measurementRunning, started);
  EXPECT_EQ(state.graphicsMode, started);
  if (started) {
    EXPECT_EQ(acquisition.connection(0), bench.lastLine());
    // The reader wakes on its own thread, so its activity is waited for, whereas the connection is
    // already in place when start() returns.
    EXPECT_TRUE(eventually([&] { return acquisition.readerActive(0); }));
  } else {
    EXPECT_EQ(acquisition.connection(0), nullptr);
  }
  EXPECT_EQ(bench.lastLine()->closed(), !started);
  // A cancelled start leaves the status text that was set before the question, and its line is
  // closed; a started one keeps the line open for the reader.
  EXPECT_EQ(ui.statusText(0),
            started ? "Press MIN/MAX or Storage F3 Buttom to transfer data" : "Start measure");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GraphicsNoDataTest,
    ::testing::Values(NoDataCase{"Ok", Answer::Ok, GraphicsStartResult::Started},
                      NoDataCase{"Cancel", Answer::Cancel, GraphicsStartResult::Cancelled}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphicsTest, TransferFillsTheScreenAndRecordsZLines) {
  tables.ports[0].meterType = meter::Gdm705;
  SimulatedMeter& gdm = bench.attach(0, streamingGdm705());
  std::string error;
  ASSERT_TRUE(recorder.open("/screens.cmm", error)) << error;

  ASSERT_EQ(start(), GraphicsStartResult::Started);
  EXPECT_TRUE(ui.messageBoxes().empty());
  EXPECT_EQ(playbacksEnded, 1);
  EXPECT_TRUE(state.measurementRunning);
  EXPECT_TRUE(state.graphicsMode);
  // Both flags are set although neither text reaches the file: the comparison at the end finds the
  // Z lines and nothing else.
  EXPECT_TRUE(recorder.recordHeaderWritten());
  EXPECT_TRUE(recorder.recordConfigWritten());
  const auto status = ui.statusHistory();
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0].text, "Start measure");
  EXPECT_EQ(status[1].text, "Press MIN/MAX or Storage F3 Buttom to transfer data");

  gdm.sendScreen(kRamp);
  // Redraw is the sign that a screen is complete, so the buffer is compared only after it. Waiting
  // for it before sending the next screen also keeps the second from overwriting the first before
  // the check.
  ASSERT_TRUE(eventually([&] { return posted<platform::msg::Redraw>() == 1; }));
  EXPECT_TRUE(loadGraphicsScreen(screen) == kRamp);
  gdm.sendScreen(sparseImage());
  ASSERT_TRUE(eventually([&] { return posted<platform::msg::Redraw>() == 2; }));

  EXPECT_TRUE(stop());
  EXPECT_TRUE(tables.ports[0].readerStopped);
  EXPECT_TRUE(loadGraphicsScreen(screen) == sparseImage());
  const std::string lines = zLine(kRamp) + zLine(sparseImage());
  // "Z " and the line break are 3 characters and the 1024 bytes take 2 each: 3 + 2048 = 2051. The
  // file is read after the stop, when the reader has finished with it.
  EXPECT_EQ(lines.size(), 2u * 2051u);
  EXPECT_EQ(files.content("/screens.cmm"), lines);
  EXPECT_EQ(posted<platform::msg::WriteError>(), 0);
}

TEST_F(GraphicsTest, ShortScreenLineIsReportedAndTheModeGoesOn) {
  tables.ports[0].meterType = meter::Gdm705;
  SimulatedMeter& gdm = bench.attach(0, streamingGdm705());
  std::string error;
  ASSERT_TRUE(recorder.open("/screens.cmm", error)) << error;
  files.shortWrites = {0};   // half the first screen line goes out,
  files.failedWrites = {1};  // its rest does not until the next line comes
  ASSERT_EQ(start(), GraphicsStartResult::Started);

  gdm.sendScreen(kChecker);
  // Waiting for the report makes sure both prepared write faults have been used up before the
  // second screen is sent.
  ASSERT_TRUE(eventually([&] { return posted<platform::msg::WriteError>() == 1; }));
  gdm.sendScreen(kRamp);
  // Two redraws are expected, so the first screen is shown even though its line could not be
  // written in full.
  ASSERT_TRUE(eventually([&] { return posted<platform::msg::Redraw>() == 2; }));
  EXPECT_TRUE(stop());

  EXPECT_EQ(posted<platform::msg::WriteError>(), 1);
  // The held-back half must come out before the second line, with nothing lost or written twice.
  EXPECT_EQ(files.content("/screens.cmm"), zLine(kChecker) + zLine(kRamp));
}

TEST_F(GraphicsTest, StopRightAfterTheStartWaitsUntilTheReaderTookTheStart) {
  // Were the start not tracked, Stop would count a reader that has not yet woken up as stopped,
  // close its line, and the reader would take the start afterwards.
  tables.ports[0].meterType = meter::Gdm705;
  bench.attach(0, streamingGdm705());
  // Whether the reader wakes before or after the stop is a matter of timing, so the race is run 20
  // times.
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(start(), GraphicsStartResult::Started);
    EXPECT_TRUE(stop());
    // The count equals the round only if each start led to exactly one transfer, neither skipped
    // by the quick stop nor left over for a later round.
    EXPECT_EQ(transfers.runs.load(), round);
    EXPECT_TRUE(tables.ports[0].readerStopped);
    // stop() is only the reader half of a Stop, so the test clears the mode itself before the next
    // round.
    state.graphicsMode = false;
    state.measurementRunning = false;
  }
}

TEST_F(GraphicsTest, ShutdownEndsTheTransferWithoutAcknowledgingAStop) {
  tables.ports[0].meterType = meter::Gdm705;
  bench.attach(0, streamingGdm705());
  ASSERT_EQ(start(), GraphicsStartResult::Started);
  // Several reads show that the transfer is really running, so the shutdown has to interrupt it
  // rather than find a reader still waiting for its start.
  ASSERT_TRUE(eventually([&] { return bench.lastLine()->reads() > 2; }));

  EXPECT_TRUE(acquisition.shutdown());
  EXPECT_TRUE(tables.ports[0].readerEnded);
  // An ended reader and a stopped one are told apart: readerStopped answers a stop request, and
  // none was made here.
  EXPECT_FALSE(tables.ports[0].readerStopped);
}

TEST_F(GraphicsTest, DeadLineIsNotReadInABusyLoop) {
  tables.ports[0].meterType = meter::Gdm705;
  bench.attach(0, streamingGdm705());
  ASSERT_EQ(start(), GraphicsStartResult::Started);
  ASSERT_TRUE(eventually([&] { return bench.lastLine()->reads() > 0; }));

  // Closes the line under the running reader without telling it to stop, so its reads go on
  // against a dead line. The count is taken afterwards, so reads from before the close do not
  // weigh on the limit.
  acquisition.connection(0)->close();
  const int before = bench.lastLine()->reads();
  const auto from = detecttest::Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The time is measured because a sleep may last longer than asked. For 300 ms the limit is 300 /
  // 100 + 3 = 6 reads, for 450 ms it is 4 + 3 = 7.
  const auto elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(detecttest::Clock::now() - from)
          .count();
  // One read per pause of 100 ms at most, and a few for the reads under way.
  EXPECT_LE(bench.lastLine()->reads() - before, elapsedMs / 100 + 3);

  // The reader must still notice a stop request between its pauses and acknowledge it, though its
  // line is dead.
  EXPECT_TRUE(stop());
  EXPECT_TRUE(tables.ports[0].readerStopped);
}

}  // namespace
}  // namespace vq
