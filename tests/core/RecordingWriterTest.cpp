/*
 * Checks the text that RecordingWriter puts into a recording, byte by byte and write call by write
 * call, and how the recording commands report success and failure. Recorder joins a writer to a
 * manual clock and a memory file system, which keeps the content and the list of write calls and
 * can be told to fail. Tests fill the tables and readings, open the recording and then write a
 * run, or a single line directly. The fault test goes through the Evaluator instead, so that an
 * unfinished line can be followed up to the message posted to the chart view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "core/Evaluation.h"
#include "core/RecordingCommands.h"
#include "core/RecordingWriter.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"
#include "platform/MessageBus.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemoryFileSystem.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/ScriptedUi.h"
#include "tests/PrintLanguage.h"

namespace vq {
namespace {

using platform::MemoryFileSystem;
using platform::testing::ManualClock;
using platform::testing::RecordingBus;
using platform::testing::ScriptedUi;

constexpr int32_t kMarch5th1999 = 920621702;  // 1999-03-05 08:15:02 UTC
constexpr const char* kPath = "/rec/run.CMM";

// The value is mantissa times ten to the exponent: 1234 and -3 give 1.234. At most four unit bytes
// are copied, and shorter units are filled up with zeros. An empty unit makes unitLetter zero.
Reading readingOf(int32_t mantissa, int32_t exponent, const char* unit) {
  Reading r;
  r.valid = true;
  r.mantissa = mantissa;
  r.exponent = exponent;
  std::strncpy(r.unitText, unit, 4);
  r.unitLetter = unit[0];
  return r;
}

// The writer is built from the other members, so it must stay declared after them. The constructor
// body runs last and sets the time and language on objects the writer has already been given.
struct Recorder {
  Recorder() {
    clock.set(kMarch5th1999, 5);
    catalogue.applyLanguage(Language::English);
  }
  // A failed ASSERT leaves this function but not the test that called it.
  void open() {
    std::string error;
    ASSERT_TRUE(writer.open(kPath, error)) << error;
  }

  Tables tables;
  Catalogue catalogue;
  ManualClock clock;
  MemoryFileSystem files;
  int32_t updateRateMs = 500;
  RecordingWriter writer{tables, catalogue, clock, files, updateRateMs};
};

// Three ports, two graphs; the readings cover a blank unit (Metrix 4 1/2 special display) and an
// empty one.
void setUpMeasurement(Recorder& r, Readings& readings) {
  // Indices count from 0 and the file counts from 1, so these ports appear as C 1, C 3 and C 4.
  // Port 2 stays without a meter and gets no line.
  r.tables.ports[0].meterType = meter::Metrix35;
  r.tables.ports[2].meterType = meter::Metrix45;
  r.tables.ports[3].meterType = meter::Vc506;

  GraphRecord& g1 = r.tables.graphs[0];
  g1.slotFree = false;
  g1.source[0] = 0;
  // In the K line the two operations come first and the three correction operations follow: this
  // one gives "0 0 3 0 0", and graph 4 below gives "1 0 0 2 0".
  g1.correctionOp[0] = op::Mul;
  g1.correction[1] = -0.5f;
  g1.colour = 2;  // unit text stays empty

  GraphRecord& g4 = r.tables.graphs[3];
  g4.slotFree = false;
  g4.source[0] = 2;
  g4.source[1] = 0;
  g4.operation[0] = op::Add;
  g4.correctionOp[1] = op::Sub;
  // The literal is split because C is a hex digit and would otherwise be read as part of the \xB0
  // escape.
  std::strcpy(g4.unitText,
              "\xB0"
              "C");

  readings[0] = readingOf(1234, -3, "V");
  // 20000 with exponent -4 is written as 2.0000e+000. Both the blank unit here and the empty one
  // below come out as a question mark, so the field is never left blank for a reader that splits
  // at blanks.
  readings[2] = readingOf(20000, -4, " ");
  readings[3] = readingOf(-5, -1, "");
}

// Each string is one expected write call, in order; joined together they are the expected file.
struct LineCase {
  Language lang;
  std::vector<std::string> lines;
};

// Found by GoogleTest through the argument's namespace, so a failure names the language instead of
// dumping bytes.
void PrintTo(const LineCase& c, std::ostream* os) { PrintTo(c.lang, os); }

class RecordingLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(RecordingLines, FirstRunWritesUThenCThenKThenMEachInOneCall) {
  Recorder r;
  r.catalogue.applyLanguage(GetParam().lang);
  Readings readings{};
  setUpMeasurement(r, readings);
  r.open();

  ASSERT_TRUE(r.writer.writeRun(r.clock.now(), readings));

  std::string whole;
  for (const std::string& line : GetParam().lines) whole += line;
  EXPECT_EQ(r.files.content(kPath), whole);
  // Comparing the call list as well as the content catches a line that was sent in pieces or
  // joined to its neighbour.
  EXPECT_EQ(r.files.writeCalls, GetParam().lines);
  EXPECT_TRUE(r.writer.recordHeaderWritten());
  EXPECT_TRUE(r.writer.recordConfigWritten());
}

// The two cases differ in the decimal sign alone; date, spacing and exponent are the same.
// Correction values are padded by one blank where there is no minus sign, while sample values are
// not.
INSTANTIATE_TEST_SUITE_P(
    BothLocales, RecordingLines,
    ::testing::Values(
        LineCase{Language::English,
                 {"U 03/05/99 08:15:02   5   500\n", "C 1 1\n", "C 3 3\n", "C 4 4\n",
                  "K 1 1 256 256 0 0 3 0 0 2  1.0000e+000 -5.0000e-001  1.0000e+000 ?\n",
                  "K 4 3 1 256 1 0 0 2 0 8  1.0000e+000  1.0000e+000  1.0000e+000 \xB0"
                  "C\n",
                  "M 03/05/99 08:15:02   5 1 1.2340e+000    V 3 2.0000e+000    ? 4 -5.0000e-001    "
                  "?\n"}},
        LineCase{Language::German,
                 {"U 03/05/99 08:15:02   5   500\n", "C 1 1\n", "C 3 3\n", "C 4 4\n",
                  "K 1 1 256 256 0 0 3 0 0 2  1,0000e+000 -5,0000e-001  1,0000e+000 ?\n",
                  "K 4 3 1 256 1 0 0 2 0 8  1,0000e+000  1,0000e+000  1,0000e+000 \xB0"
                  "C\n",
                  "M 03/05/99 08:15:02   5 1 1,2340e+000    V 3 2,0000e+000    ? 4 -5,0000e-001    "
                  "?\n"}}),
    [](const auto& info) { return info.param.lang == Language::German ? "German" : "English"; });

TEST(RecordingWriter, LaterRunsWriteOnlySampleLinesInTheLanguageCurrentThen) {
  Recorder r;
  Readings readings{};
  readings[1] = readingOf(-15, 2, "OHM");
  r.tables.ports[1].meterType = meter::Vc506;
  r.open();
  ASSERT_TRUE(r.writer.writeRun(r.clock.now(), readings));
  // Drops the calls of the first run, which has set both written flags; the run below therefore
  // adds nothing but its M line.
  r.files.writeCalls.clear();

  r.catalogue.applyLanguage(Language::German);
  // 365 days after 5 March 1999 is 4 March, because 29 February 2000 lies between. The
  // milliseconds fill their three-character field.
  r.clock.set(kMarch5th1999 + 3600 * 24 * 365, 999);  // 2000-03-04: the year prints as 00
  ASSERT_TRUE(r.writer.writeRun(r.clock.now(), readings));

  EXPECT_EQ(r.files.writeCalls,
            std::vector<std::string>{"M 03/04/00 08:15:02 999 2 -1,5000e+003  OHM\n"});
}

TEST(RecordingWriter, DateTextAndMillisAreTheLocalTimeOfTheRunsStamp) {
  Recorder r;
  r.clock.setZone(-60);  // an hour east of UTC
  r.open();
  SampleTime run = r.clock.now();
  run.millis = 999;
  // The line is formed just after a second boundary: it must still carry the run's second, or the
  // sample would be stamped a second late and out of order with the next one.
  r.clock.set(run.seconds + 1, 1);
  r.updateRateMs = 1000;
  // Calling the line functions directly leaves out the C and K lines that writeRun would add.
  ASSERT_TRUE(r.writer.writeSeriesLine(run, r.updateRateMs));
  Readings readings{};
  // No meter type is set for this port, and the M line still lists it: the valid flag decides.
  readings[0].valid = true;
  readings[0].mantissa = 1;
  std::memcpy(readings[0].unitText, "V", 2);
  ASSERT_TRUE(r.writer.writeSampleLine(run, readings));
  EXPECT_EQ(r.files.content(kPath),
            "U 03/05/99 09:15:02 999  1000\n"
            "M 03/05/99 09:15:02 999 1 1.0000e+000    V\n");
}

TEST(RecordingWriter, ControlBytesInAUnitAreWrittenAsQuestionMarksSoEachLineStaysOneSample) {
  // Line noise can leave a line feed or a tab where a meter sends its unit letter.
  Recorder r;
  r.tables.ports[0].meterType = meter::Metrix35;
  GraphRecord& g = r.tables.graphs[0];
  g.slotFree = false;
  g.source[0] = 0;
  g.colour = 0;
  std::strcpy(g.unitText, "m\n");
  Readings readings{};
  // Each control byte is replaced one for one before padding, so this unit becomes "?V" and still
  // fills four characters.
  readings[0] = readingOf(12345, -4, "\nV");
  readings[1] = readingOf(5, 0, "\t\r");
  r.tables.ports[1].meterType = meter::Metrix35;
  r.open();
  ASSERT_TRUE(r.writer.writeRun(r.clock.now(), readings));
  EXPECT_EQ(r.files.content(kPath),
            "U 03/05/99 08:15:02   5   500\n"
            "C 1 1\n"
            "C 2 1\n"
            "K 1 1 256 256 0 0 0 0 0 0  1.0000e+000  1.0000e+000  1.0000e+000 m?\n"
            "M 03/05/99 08:15:02   5 1 1.2345e+000   ?V 2 5.0000e+000   ??\n");
}

// The length is 2 for "Z ", 2048 for 1024 bytes of two digits each and 1 for the line feed. 0x05
// becomes " 5", with a blank in place of the leading zero, so the digits have to be read by
// position and not as tokens.
TEST(RecordingWriter, ScreenLineIsTwoBlankPaddedHexDigitsPerByteIn2051Bytes) {
  Recorder r;
  r.open();
  GraphicsScreen image{};
  image[0] = 0x05;
  image[1] = 0xA0;
  image[1023] = 0xFF;

  ASSERT_TRUE(r.writer.writeScreenLine(image));

  const std::string line = r.files.content(kPath);
  ASSERT_EQ(line.size(), 2051u);
  EXPECT_EQ(line.substr(0, 8), "Z  5a0 0");
  EXPECT_EQ(line.substr(2046), " 0ff\n");
  EXPECT_EQ(r.files.writeCalls.size(), 1u);
}

// Having no open recording counts as success, so a measurement that is not being recorded raises
// no write error.
TEST(RecordingWriter, WritesNothingWithoutAnOpenRecording) {
  Recorder r;
  Readings readings{};
  readings[0] = readingOf(1, 0, "V");
  r.tables.ports[0].meterType = meter::Metrix35;
  EXPECT_TRUE(r.writer.writeRun(r.clock.now(), readings));
  EXPECT_TRUE(r.files.writeCalls.empty());
}

TEST(RecordingWriter, RestartedMeasurementWritesItsSeriesAndConfigurationAgain) {
  Recorder r;
  Readings readings{};
  readings[0] = readingOf(1, 0, "V");
  r.tables.ports[0].meterType = meter::Metrix35;
  r.open();
  ASSERT_TRUE(r.writer.writeRun(r.clock.now(), readings));
  // The two flags are separate: the first brings back the U line, the second the C and K lines.
  r.writer.setRecordHeaderWritten(false);
  r.writer.setRecordConfigWritten(false);
  r.files.writeCalls.clear();
  ASSERT_TRUE(r.writer.writeRun(r.clock.now(), readings));
  // U, C and M; no graph is in use, so there is no K line.
  ASSERT_EQ(r.files.writeCalls.size(), 3u);
  EXPECT_EQ(r.files.writeCalls[0][0], 'U');
  EXPECT_EQ(r.files.writeCalls[1], "C 1 1\n");
}

// --- failures -------------------------------------------------------------------------------

// A Metrix 3 1/2 frame reading 1.5 V.
Frame voltsFrame() {
  Frame f{};
  // The 14 bytes end with the carriage return; the literal's terminating zero is not copied.
  std::memcpy(f.data(), "DC  1.500   V\r", 14);
  return f;
}

struct WriteFaultCase {
  const char* name;
  // Calls are numbered from 0, counting attempts to send a rest as well. In the undisturbed order
  // 0 is U, 1 is C, 2 is K and 3 is the first M.
  std::set<int> shortWrites;   // write calls that take half the bytes
  std::set<int> failedWrites;  // write calls that take nothing
  int writeErrors;             // reported by the first run
};

void PrintTo(const WriteFaultCase& c, std::ostream* os) { *os << c.name; }

class RecordingWriteFault : public ::testing::TestWithParam<WriteFaultCase> {};

// A write that falls short must never leave a cut line for the next one to be appended to: the
// rest goes out first, and only a line that could not be completed at once is reported.
TEST_P(RecordingWriteFault,
       TheCutLineIsCompletedBeforeTheNextOneAndOnlyAnUnfinishedLineIsReported) {
  const WriteFaultCase& c = GetParam();
  Recorder r;
  RecordingBus bus;
  ViewRouter views{bus};
  Evaluator evaluator(r.tables, views, r.clock, r.catalogue, r.updateRateMs);
  evaluator.setRecordingSink(&r.writer);
  r.tables.chartViewExists = true;
  PortRecord& port = r.tables.ports[0];
  port.meterType = meter::Metrix35;
  port.countRange = countRangeOf(meter::Metrix35);
  r.tables.graphs[0].slotFree = false;
  r.tables.graphs[0].source[0] = 0;
  r.tables.ring.reset(r.updateRateMs, r.clock.now());
  r.open();
  // Set after opening and before the first line, so that call 0 is the U line.
  r.files.shortWrites = c.shortWrites;
  r.files.failedWrites = c.failedWrites;

  // Counts over everything posted so far, so an unchanged number after the second run means that
  // it reported nothing new.
  const auto writeErrors = [&bus] {
    const auto chart = bus.posted(WindowId::ChartView);
    return std::count_if(chart.begin(), chart.end(), [](const platform::Message& m) {
      return std::holds_alternative<platform::msg::WriteError>(m);
    });
  };
  port.frame = voltsFrame();
  // Raised after the frame is filled, with release order, so that whoever sees the flag with
  // acquire order also sees the bytes.
  port.frameReady.store(true, std::memory_order_release);
  evaluator.onEvaluate();
  EXPECT_EQ(writeErrors(), c.writeErrors);
  port.frameReady.store(true, std::memory_order_release);
  evaluator.onEvaluate();
  EXPECT_EQ(writeErrors(), c.writeErrors);  // the second run writes its line whole
  EXPECT_TRUE(r.writer.isRecording());

  // The clock does not move between the two runs, so both write the same line. The V in the K line
  // is not set by the test; it comes from evaluating the frame.
  const std::string sample = "M 03/05/99 08:15:02   5 1 1.5000e+000    V\n";
  EXPECT_EQ(r.files.content(kPath),
            "U 03/05/99 08:15:02   5   500\n"
            "C 1 1\n"
            "K 1 1 256 256 0 0 0 0 0 8  1.0000e+000  1.0000e+000  1.0000e+000 V\n" +
                sample + sample);
  // A line that went out late has been reported but is not counted as lost.
  EXPECT_EQ(r.writer.sampleLinesLost() + r.writer.otherLinesLost(), 0);
}

// In the last case call 3 takes half of the M line and call 4 fails to send the rest. The second
// run sends that rest first and then its own line.
INSTANTIATE_TEST_SUITE_P(
    Faults, RecordingWriteFault,
    ::testing::Values(WriteFaultCase{"ShortWriteWhoseRestGoesOut", {0}, {}, 0},
                      WriteFaultCase{"ShortWriteWhoseRestFailsUntilTheNextLine", {0}, {1}, 1},
                      WriteFaultCase{"FailedWriteOfAWholeLine", {}, {0}, 1},
                      WriteFaultCase{"ShortSampleLineThenAFailedRest", {3}, {4}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// On Linux /dev/full can be opened but refuses every write for lack of space, which needs the real
// file system. Closing still succeeds, although no line was ever completed.
TEST(RecordingWriter, FullDeviceFailsEveryLine) {
  Tables tables;
  Catalogue catalogue;
  ManualClock clock(kMarch5th1999);
  int32_t rate = 1000;
  RecordingWriter writer(tables, catalogue, clock, platform::posixFileSystem(), rate);
  std::string error;
  ASSERT_TRUE(writer.open("/dev/full", error)) << error;
  Readings readings{};
  readings[0] = readingOf(1, 0, "V");
  EXPECT_FALSE(writer.writeRun(clock.now(), readings));
  EXPECT_FALSE(writer.writeSampleLine(clock.now(), readings));
  EXPECT_FALSE(writer.writeScreenLine(GraphicsScreen{}));
  EXPECT_TRUE(writer.close());
}

TEST(RecordingCommands, FileThatCannotBeCreatedIsReportedWithTheSystemText) {
  Tables tables;
  Catalogue catalogue;
  ManualClock clock;
  int32_t rate = 1000;
  RecordingWriter writer(tables, catalogue, clock, platform::posixFileSystem(), rate);
  ScriptedUi ui;
  // The directory is missing, so creating the file fails with the system's text for ENOENT. Status
  // field 0 takes the error, and field 2, which shows the file, stays empty.
  const std::string path = "/nonexistent-velquor-dir/run.CMM";

  EXPECT_FALSE(saveOnFile(writer, ui, path, platform::CreateMode::New));
  EXPECT_FALSE(writer.isRecording());
  EXPECT_EQ(ui.statusText(0), path + ": No such file or directory");
  EXPECT_EQ(ui.statusText(2), "");
}

TEST(RecordingCommands, SaveShowsThePathAndCloseShowsNoFile) {
  Recorder r;
  ScriptedUi ui;
  ASSERT_TRUE(saveOnFile(r.writer, ui, kPath, platform::CreateMode::New));
  EXPECT_TRUE(r.writer.isRecording());
  // Opening leaves the header unwritten; the first run writes it.
  EXPECT_FALSE(r.writer.recordHeaderWritten());
  EXPECT_EQ(ui.statusText(2), kPath);

  EXPECT_TRUE(closeRecording(r.writer, ui, r.catalogue));
  EXPECT_FALSE(r.writer.isRecording());
  EXPECT_EQ(ui.statusText(2), "No File        ");
}

TEST(RecordingCommands, FailedCloseShowsCloseFailedAndKeepsTheRecording) {
  Recorder r;
  r.catalogue.applyLanguage(Language::German);
  ScriptedUi ui;
  // The failed close opens a message box, and this is the answer it gets.
  ui.queueAnswer(platform::Answer::Ok);
  r.open();
  r.files.failClose = true;

  EXPECT_FALSE(closeRecording(r.writer, ui, r.catalogue));
  EXPECT_TRUE(r.writer.isRecording());
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "Fehler beim Dateischließen");

  // The file is released already; closing again ends the recording.
  EXPECT_TRUE(closeRecording(r.writer, ui, r.catalogue));
  EXPECT_FALSE(r.writer.isRecording());
  EXPECT_EQ(ui.statusText(2), "Kein File vorhanden");
}

// Unlike closeRecording, endRecording shows no message box and does not keep the recording when
// the close fails, so stopping needs no answer from the user.
TEST(RecordingCommands, StopEndsTheRecordingEvenWhenClosingFails) {
  Recorder r;
  ScriptedUi ui;
  r.open();
  r.files.failClose = true;
  endRecording(r.writer, &ui, r.catalogue);
  EXPECT_FALSE(r.writer.isRecording());
  EXPECT_EQ(ui.statusText(2), "No File        ");
  EXPECT_TRUE(ui.messageBoxes().empty());
}

}  // namespace
}  // namespace vq
