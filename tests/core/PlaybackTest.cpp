/*
 * Drives Playback with an in-memory file system, a hand-set clock and a bus that stores messages,
 * then checks the sample ring, the graph and meter set-up, the status pane and the paging offers.
 * Player bundles these parts: start() stores a text as the recording and calls readStart, after
 * which the first screen is already in the ring. Later screens come from page(), which calls
 * loadScreen itself, as the stored message reaches no window. Recordings come either from a real
 * RecordingWriter, to prove that written data comes back, or from hand-made lines: U opens a
 * series, M holds a sample, K a graph, C a meter type and Z a screen image.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>

#include "core/Evaluation.h"
#include "core/Playback.h"
#include "core/RecordingWriter.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"
#include "platform/NumberFormat.h"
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

constexpr const char* kFile = "/rec/play.CMM";
constexpr int32_t kJan15th2003 = 1042624800;  // 2003-01-15 10:00:00 UTC
constexpr const char* kEndOfFile = "End of File reached";
constexpr const char* kStartOfFile = "Start of File reached";

struct Player {
  // The ring needs its slots before a recording can be loaded, so the capacity is fixed here. The
  // language decides the status texts and the decimal separator that Playback would normally
  // expect in a file.
  explicit Player(int32_t capacity = 2000, Language lang = Language::English) {
    tables.ring.allocate(capacity);
    catalogue.applyLanguage(lang);
  }
  // Returns readStart's own result. True means only that the file could be opened: an empty or
  // malformed text starts too, and then shows its effect in the ring and the status pane.
  bool start(const std::string& content) {
    files.setContent(kFile, content);
    return playback.readStart(std::string(kFile));
  }
  // A paging command, then the playback message it posted.
  void page(void (Playback::*command)()) {
    // The bus keeps what was posted earlier, so the check compares with the count before the
    // command instead of expecting 1.
    const int before = bus.count<platform::msg::Playback>(WindowId::MainFrame);
    (playback.*command)();
    // Even a command that cannot move, such as Read Next at the end of the file, has to post
    // exactly one message. A failed ASSERT leaves only this function: loadScreen is skipped, but
    // the calling test goes on with the old screen.
    ASSERT_EQ(bus.count<platform::msg::Playback>(WindowId::MainFrame), before + 1);
    playback.loadScreen();
  }
  std::string status() const { return ui.statusText(0); }
  const SampleRecord& entry(int32_t k) const { return tables.ring.entry(k); }
  // Which recorded line an entry came from: its seconds after 10:00:00.
  int32_t lineOf(int32_t k) const { return entry(k).time.seconds - kJan15th2003; }

  Tables tables;
  Catalogue catalogue;
  ScriptedUi ui;
  RecordingBus bus;
  ViewRouter views{bus};
  ManualClock clock{kJan15th2003};
  MemoryFileSystem files;
  std::atomic<bool> graphicsMode{false};
  GraphicsScreen screen{};
  bool chartHeld = false;
  TimeAxis axis;
  // Stays the last member: members are built in the order of declaration, and this one takes
  // references to those above. It is also destroyed first, while they still exist.
  Playback playback{tables,
                    catalogue,
                    ui,
                    views,
                    clock,
                    files,
                    PlaybackLinks{graphicsMode, screen, chartHeld, axis}};
};

// The interval is padded to six places, so 1000 gives "U 01/15/03 10:00:00   0  1000" and a line
// feed. On playback such a line becomes one marker entry in the ring.
std::string seriesLine(int32_t intervalMs) {
  char line[64];
  std::snprintf(line, sizeof line, "U 01/15/03 10:00:00   0%6d\n", intervalMs);
  return line;
}

// Sample line i (i seconds after 10:00:00) with `entries` ports, port p reading i + p / 10.
std::string sampleLine(int i, int entries) {
  // Four entries of about 19 characters behind a head of 23 stay well below 256. The hour is not
  // wrapped, so i must stay below 50400 (14 hours after 10:00). For i = 3604 the time is 11:00:04
  // with 604 in the milliseconds field.
  char line[256];
  int n = std::snprintf(line, sizeof line, "M 01/15/03 %02d:%02d:%02d %3d", 10 + i / 3600,
                        i / 60 % 60, i % 60, i % 1000);
  for (int p = 1; p <= entries; ++p) {
    n += platform::formatText(line + n, sizeof line - n, Language::English, " %1d %8.4e %4s", p,
                              i + p / 10.0, "V");
  }
  std::snprintf(line + n, sizeof line - n, "\n");
  return line;
}

// --- round trip ---------------------------------------------------------------------------

std::string g5(float v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.5g", static_cast<double>(v));
  return s;
}

// The rest of the frame stays zero and the terminator is not copied. The text must not be longer
// than a Frame, as nothing here checks it.
Frame frameOf(const char* text) {
  Frame f{};
  std::memcpy(f.data(), text, std::strlen(text));
  return f;
}

class RoundTrip : public ::testing::TestWithParam<Language> {};

// Records 40 evaluations through the real writer, plays the file back in a separate Player and
// compares ring, graphs and ports. Running it in both languages covers files with a decimal point
// and with a decimal comma.
TEST_P(RoundTrip, RecordedRunPlaysBackAsTheSameRing) {
  const Language lang = GetParam();
  Tables live;
  Catalogue catalogue;
  catalogue.applyLanguage(lang);
  ManualClock clock(kJan15th2003, 120);
  clock.setZone(-60);
  RecordingBus bus;
  ViewRouter views{bus};
  MemoryFileSystem files;
  int32_t rate = 500;
  RecordingWriter writer(live, catalogue, clock, files, rate);
  Evaluator evaluator(live, views, clock, catalogue, rate);
  // The evaluator keeps a pointer to the writer, so the writer is declared before it and outlives
  // it.
  evaluator.setRecordingSink(&writer);

  live.ports[0].meterType = meter::Metrix35;
  live.ports[0].countRange = countRangeOf(meter::Metrix35);
  live.ports[1].meterType = meter::Vc506;
  live.ports[1].countRange = countRangeOf(meter::Vc506);
  // The graphs cover a plain source, a product with a correction and a quotient. They sit in slots
  // 0, 2 and 7, so playback must put each back in its own slot and leave the ones between free.
  GraphRecord& volts = live.graphs[0];
  volts.slotFree = false;
  volts.source[0] = 0;
  volts.colour = 0;
  GraphRecord& power = live.graphs[2];
  power.slotFree = false;
  power.source[0] = 0;
  power.source[1] = 1;
  power.operation[0] = op::Mul;
  power.correctionOp[1] = op::Sub;
  power.correction[1] = 0.25f;
  power.colour = 3;
  GraphRecord& ratio = live.graphs[7];
  ratio.slotFree = false;
  ratio.source[0] = 1;
  ratio.source[1] = 0;
  ratio.operation[0] = op::Div;  // invalid while port 1 reads 0
  ratio.colour = 5;
  live.unitsDirty = true;
  live.ring.allocate(2000);
  // The reset leaves one marker entry that holds the interval. That is why 40 evaluations give a
  // count of 41 and the comparisons of samples start at entry 1.
  live.ring.reset(rate, clock.now());
  std::string error;
  ASSERT_TRUE(writer.open(kFile, error)) << error;

  for (int i = 0; i < 40; ++i) {
    char text[32];
    // True for i = 5, 16, 27 and 38, so four entries lack port 1.
    if (i % 11 == 5) {
      std::snprintf(text, sizeof text, "DC  O.L     V\r");  // overload: port 1 missing
    } else {
      // Port 1 is exactly 0.000 only at i = 0, because i * 37 is a multiple of 1000 for no other i
      // below 40. That step gives the quotient its zero divisor; i = 3, for instance, reads 0.111.
      std::snprintf(text, sizeof text, "DC  %d.%03d   V\r", i % 7 == 3 ? 0 : i % 10, i * 37 % 1000);
    }
    live.ports[0].frame = frameOf(text);
    std::snprintf(text, sizeof text, "DC %d.%03d A\r", i % 4, i * 91 % 1000);
    live.ports[1].frame = frameOf(text);
    live.ports[0].frameReady.store(true);
    live.ports[1].frameReady.store(true);
    // The clock moves before the evaluation, so each entry gets a time of its own. Steps of half a
    // second make the milliseconds change from entry to entry, which the comparison below relies
    // on to notice a lost field.
    clock.advance(std::chrono::milliseconds(500));
    evaluator.onEvaluate();
  }
  ASSERT_TRUE(writer.close());
  ASSERT_EQ(live.ring.count(), 41);
  int missingPort = 0, invalidRatio = 0;
  // Makes sure the run really produced both kinds of gap. Without them the comparison of the valid
  // flags below would pass while proving nothing about missing values.
  for (int32_t k = 1; k < 41; ++k) {
    missingPort += !live.ring.entry(k).portValid[0];
    invalidRatio += live.ring.entry(k).portValid[0] && !live.ring.entry(k).graphValid[7];
  }
  ASSERT_GT(missingPort, 0);  // the run covers missing readings and a division by zero
  ASSERT_GT(invalidRatio, 0);

  Player p(2000, lang);
  // The recording holds local times, so the player needs the same zone as the recording clock to
  // get back the same seconds.
  p.clock.setZone(-60);
  ASSERT_TRUE(p.start(files.content(kFile)));

  const SampleRing& played = p.tables.ring;
  ASSERT_EQ(played.count(), live.ring.count());
  EXPECT_EQ(played.position(), live.ring.position());
  EXPECT_EQ(played.entry(0).kind, entry::Marker);
  EXPECT_EQ(played.entry(0).markerInterval(), rate);
  for (int32_t k = 1; k < played.count(); ++k) {
    const SampleRecord& a = live.ring.entry(k);
    const SampleRecord& b = played.entry(k);
    SCOPED_TRACE("entry " + std::to_string(k));
    ASSERT_EQ(b.kind, entry::Sample);
    EXPECT_EQ(b.time.seconds, a.time.seconds);
    EXPECT_EQ(b.time.millis, a.time.millis);
    for (int port = 0; port < kPortCount; ++port) {
      ASSERT_EQ(b.portValid[port], a.portValid[port]) << "port " << port;
      // Values are compared only where the flag is set, since an invalid reading has no value
      // worth keeping.
      if (a.portValid[port]) {
        EXPECT_EQ(g5(b.portValue[port]), g5(a.portValue[port]));
      }
    }
    for (int g = 0; g < kGraphCount; ++g) {
      ASSERT_EQ(b.graphValid[g], a.graphValid[g]) << "graph " << g;
      if (a.graphValid[g]) {
        EXPECT_EQ(g5(b.graphValue[g]), g5(a.graphValue[g]));
      }
    }
  }
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& a = live.graphs[g];
    const GraphRecord& b = p.tables.graphs[g];
    EXPECT_EQ(b.slotFree, a.slotFree);
    if (a.slotFree) continue;
    EXPECT_EQ(0, std::memcmp(b.source, a.source, sizeof a.source));
    EXPECT_EQ(0, std::memcmp(b.operation, a.operation, sizeof a.operation));
    EXPECT_EQ(0, std::memcmp(b.correctionOp, a.correctionOp, sizeof a.correctionOp));
    // A byte comparison of floats works here because 0.25 is written exactly as 2.5000e-01. A
    // correction that needs more than five digits, such as 0.123456, would come back changed and
    // fail.
    EXPECT_EQ(0, std::memcmp(b.correction, a.correction, sizeof a.correction));
    EXPECT_EQ(b.colour, a.colour);
    EXPECT_STREQ(b.unitText, a.unitText);
  }
  EXPECT_EQ(p.tables.ports[1].meterType, meter::Vc506);
  EXPECT_EQ(p.tables.ports[1].countRange, 0);  // a recording does not carry it
  EXPECT_TRUE(p.tables.uses4000Counts);        // source 1 of the ratio graph is a VC 506
  EXPECT_EQ(p.tables.graphs[7].displayCounts, 4000);
  EXPECT_EQ(p.status(), lang == Language::German ? "Fileende erreicht" : kEndOfFile);
  EXPECT_FALSE(p.playback.moreToRead());
}

INSTANTIATE_TEST_SUITE_P(BothLocales, RoundTrip,
                         ::testing::Values(Language::English, Language::German),
                         [](const auto& info) {
                           return info.param == Language::German ? "German" : "English";
                         });

// --- screens --------------------------------------------------------------------------------

class Screens : public ::testing::TestWithParam<int> {};

// 2000 slots: the mark is 1800, so the next screen starts at the whole line after the one in
// which the 1801st entry ended; with 4 entries a line ends on its own, with fewer the next line's
// letter is read ahead (and pushed back), and both give the same screens.
TEST_P(Screens, PageForwardAndBackFromTheNineTenthsMark) {
  const int entries = GetParam();
  std::string file = seriesLine(1000);
  for (int i = 1; i <= 4499; ++i) file += sampleLine(i, entries);
  Player p;
  ASSERT_TRUE(p.start(file));

  const auto expectScreen = [&](int first, int count, int screenNo) {
    ASSERT_EQ(p.tables.ring.count(), count);
    EXPECT_EQ(p.tables.ring.position(), count % 2000);
    const int32_t k0 = p.entry(0).kind == entry::Marker ? 1 : 0;
    EXPECT_EQ(p.lineOf(k0), first);
    EXPECT_EQ(p.lineOf(count - 1), first + count - 1 - k0);
    EXPECT_EQ(p.playback.screenNo(), screenNo);
    EXPECT_TRUE(p.chartHeld);
  };

  expectScreen(1, 2000, 1);  // the marker and lines 1..1999
  EXPECT_TRUE(p.playback.offersReadNext());
  EXPECT_FALSE(p.playback.offersReadBefore());
  EXPECT_EQ(p.entry(1).portValue[entries - 1], 1 + entries / 10.0f);

  p.page(&Playback::readNext);
  expectScreen(1802, 2000, 2);
  EXPECT_TRUE(p.playback.offersReadBefore());

  p.page(&Playback::readNext);
  // The count is what is left of the file: 4499 - 3604 + 1 = 896 lines.
  expectScreen(3604, 896, 2);  // the end of the file lowers the screen number
  EXPECT_EQ(p.status(), kEndOfFile);
  EXPECT_FALSE(p.playback.offersReadNext());

  p.page(&Playback::readBefore);
  expectScreen(1802, 2000, 2);
  EXPECT_TRUE(p.playback.offersReadNext());
  EXPECT_EQ(p.status(), "");

  p.page(&Playback::readBefore);
  expectScreen(1, 2000, 1);
  EXPECT_EQ(p.status(), kStartOfFile);
  EXPECT_FALSE(p.playback.offersReadBefore());

  p.page(&Playback::readBefore);  // on the first screen: reloads it
  expectScreen(1, 2000, 1);
  EXPECT_EQ(p.status(), kStartOfFile);

  p.page(&Playback::readNext);  // the visited screen 2 is taken from the history
  expectScreen(1802, 2000, 2);
  // Going back and forth adds nothing to the history: three different screens were shown, however
  // often they were loaded.
  EXPECT_EQ(p.playback.visitedScreens(), 3u);
}

INSTANTIATE_TEST_SUITE_P(EntriesPerLine, Screens, ::testing::Values(1, 4),
                         [](const auto& info) { return std::to_string(info.param) + "PerLine"; });

TEST(Playback, FileShorterThanTheMarkIsOneScreenWithoutReadNext) {
  Player p;
  std::string file = seriesLine(2000);
  for (int i = 1; i <= 10; ++i) file += sampleLine(i, 2);
  ASSERT_TRUE(p.start(file));
  // One marker and ten samples.
  EXPECT_EQ(p.tables.ring.count(), 11);
  EXPECT_EQ(p.status(), kEndOfFile);
  EXPECT_FALSE(p.playback.offersReadNext());
  EXPECT_EQ(p.axis.minorGridMinutes, 2);  // the recorded interval sets the time axis
  EXPECT_EQ(p.axis.majorGridMinutes, 5);
  EXPECT_EQ(p.entry(0).markerInterval(), 2000);
}

TEST(Playback, GraphicsScreensPageOneImageAtATimeAndStayOnTheLastAtTheEnd) {
  MemoryFileSystem recorded;
  Tables tables;
  Catalogue catalogue;
  ManualClock clock;
  int32_t rate = 1000;
  RecordingWriter writer(tables, catalogue, clock, recorded, rate);
  std::string error;
  ASSERT_TRUE(writer.open(kFile, error));
  GraphicsScreen images[3];
  for (int s = 0; s < 3; ++s) {
    // Multiplying by 7 varies the bytes within an image, and the step of 101 makes every byte
    // differ from the same byte of the other two images, so a wrong or shifted image cannot
    // compare equal. The cast keeps the low eight bits.
    for (int b = 0; b < kGraphicsScreenSize; ++b)
      images[s][b] = static_cast<uint8_t>(b * 7 + s * 101);
    ASSERT_TRUE(writer.writeScreenLine(images[s]));
  }
  ASSERT_TRUE(writer.close());

  Player p;
  p.catalogue.applyLanguage(Language::German);
  ASSERT_TRUE(p.start(recorded.content(kFile)));
  EXPECT_TRUE(p.graphicsMode.load());
  EXPECT_EQ(p.screen, images[0]);
  EXPECT_EQ(p.status(), "Bildschrim Nr. : 1");
  // Screen images go to the graphics screen and add no entries to the ring.
  EXPECT_EQ(p.tables.ring.count(), 0);
  EXPECT_STREQ(p.catalogue.text(p.playback.readNextRow()), "Kurve +");

  p.page(&Playback::readNext);
  EXPECT_EQ(p.screen, images[1]);
  EXPECT_EQ(p.status(), "Bildschrim Nr. : 2");
  p.page(&Playback::readBefore);
  EXPECT_EQ(p.screen, images[0]);
  EXPECT_TRUE(p.playback.offersReadBefore());  // always offered in the graphics mode

  p.page(&Playback::readNext);
  p.page(&Playback::readNext);
  EXPECT_EQ(p.screen, images[2]);
  p.page(&Playback::readNext);  // past the last screen
  EXPECT_EQ(p.status(), "Fileende erreicht");
  EXPECT_EQ(p.screen, images[2]);
  p.page(&Playback::readNext);  // again: stays at the end instead of starting over
  EXPECT_EQ(p.screen, images[2]);
  EXPECT_EQ(p.status(), "Fileende erreicht");
  // The end of the file counts as a place behind the third screen, and paging on from there does
  // not move further. One step back therefore shows screen 3 again, not screen 2.
  p.page(&Playback::readBefore);
  EXPECT_EQ(p.screen, images[2]);
  EXPECT_EQ(p.status(), "Bildschrim Nr. : 3");
}

// --- malformed and edge-case files --------------------------------------------------------------

struct FileCase {
  // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores, as GoogleTest demands.
  const char* name;
  std::string content;
  int32_t count;
  std::function<void(const Player&)> check;
  Language lang = Language::English;
  bool pageToEnd = false;  // garbage may hold a 'Z' and so look like a screen image: page on
};

// GoogleTest prints parameters with this operator, so a failure shows the case's name instead of
// the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const FileCase& c) { return os << c.name; }

std::string garbage(std::size_t size, unsigned seed) {
  // The C++ standard fixes the output of mt19937 for a given seed, while distributions may differ
  // between libraries. Taking the low byte directly gives the same bytes on every platform, so a
  // failure can be repeated.
  std::mt19937 random(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(random() & 0xFF);
  return s;
}

const std::string kU = seriesLine(1000);
const std::string kM1 = "M 01/15/03 10:00:01   0 1 1.0000e+000    V\n";

// The third value is the number of ring entries expected at the end. A U line gives one, a
// complete M line gives one, and K, C and unknown lines give none, so kU + kM1 makes 2. A last
// line counts only with its line feed: without it even a sample with all its fields is dropped.
std::vector<FileCase> fileCases() {
  return {
      {"Empty", "", 0, {}},
      {"LastLineCompleteButForFourEntriesCounts", kU + kM1, 2, {}},
      {"LastLineWithoutLineFeedIsCutOff",
       kU + kM1 + "M 01/15/03 10:00:02   0 1 2.0000e+000    V",
       2,
       {}},
      {"SampleCutInsideItsValue", kU + kM1 + "M 01/15/03 10:00:02   0 1 2.00", 2, {}},
      {"MarkerCutOff", kU + "U 01/15/03 10:00:09", 1, {}},
      {"UnknownLineTypeIsSkippedWhole", "X 1 2 3 M 4\n" + kM1, 1, {}},
      {"PortOutsideOneToFourIsIgnoredWithItsValue",
       "M 01/15/03 10:00:01   0 7 9.0000e+000    V 2 2.0000e+000    A\n", 1,
       [](const Player& p) {
         // The value and unit behind port 7 must be consumed as well. Otherwise the reader would
         // lose its place and the 2 would not be taken as the next port number.
         const SampleRecord& s = p.entry(0);
         EXPECT_FALSE(s.portValid[0]);
         EXPECT_TRUE(s.portValid[1]);
         EXPECT_EQ(s.portValue[1], 2.0f);
       }},
      {"TwoDigitYearsBelow70AreThisCentury",
       "M 01/15/03 10:00:01   7 1 1.0000e+000    V\nM 12/31/99 23:59:59   0 1 1.0000e+000    V\n",
       2,
       [](const Player& p) {
         EXPECT_EQ(p.entry(0).time.seconds, kJan15th2003 + 1);
         EXPECT_EQ(p.entry(0).time.millis, 7);
         // 946684799 is the last second of 1999: the year 99 is not below 70 and stays in the
         // 1900s. The entry is older than the one before it and is still kept, in file order.
         EXPECT_EQ(p.entry(1).time.seconds, 946684799);
       }},
      {"GraphNumberOutsideOneToEightIsIgnored",
       "K 9 1 256 256 0 0 0 0 0 1  1.0000e+000  1.0000e+000  1.0000e+000 V\n", 0,
       [](const Player& p) {
         for (const GraphRecord& g : p.tables.graphs) EXPECT_TRUE(g.slotFree);
       }},
      {"GraphFieldOutOfRangeIgnoresTheLine",
       "K 2 1 256 256 0 0 0 0 0 12  1.0000e+000  1.0000e+000  1.0000e+000 V\n"
       "K 3 9 256 256 0 0 0 0 0 1  1.0000e+000  1.0000e+000  1.0000e+000 V\n"
       "K 4 1 256 256 0 0 0 x 0 1  1.0000e+000  1.0000e+000  1.0000e+000 V\n",
       0,
       [](const Player& p) {
         // Each line has one bad field: a colour of 12, a source of 9, and a letter where a number
         // belongs. One such field drops the whole line, so its graph slot stays free instead of
         // being half filled.
         for (const GraphRecord& g : p.tables.graphs) EXPECT_TRUE(g.slotFree);
       }},
      {"QuestionMarkUnitAndLongUnitCutToThree",
       "K 1 2 256 256 0 0 0 0 0 1  1.0000e+000 -5.0000e-001  1.0000e+000 ?\n"
       "K 2 1 2 3 1 2 4 0 3 0  2.5000e+000  1.0000e+000  1.0000e+000 ABCDE\n",
       0,
       [](const Player& p) {
         const GraphRecord& g = p.tables.graphs[0];
         EXPECT_FALSE(g.slotFree);
         EXPECT_STREQ(g.unitText, "?");
         // The file numbers ports from 1 and the record from 0, so a 2 is stored as 1. The 256 in
         // the next field stands for no source.
         EXPECT_EQ(g.source[0], 1);
         EXPECT_EQ(g.source[1], kNoSource);
         EXPECT_EQ(g.correction[1], -0.5f);
         EXPECT_STREQ(p.tables.graphs[1].unitText, "ABC");
         EXPECT_EQ(p.tables.graphs[1].operation[1], op::Sub);
         EXPECT_EQ(p.tables.graphs[1].correctionOp[2], op::Mul);
       }},
      {"ConfigLinesSetMeterTypesInRangeOnly", "C 2 5\nC 5 1\nC 1 9\nC 3 x\n", 0,
       [](const Player& p) {
         // Only "C 2 5" is accepted. The others name a port above 4, a type of 9 and a type that
         // is no number, and they leave the ports as they were.
         EXPECT_EQ(p.tables.ports[1].meterType, meter::Gdm705);
         EXPECT_EQ(p.tables.ports[1].countRange, 0);
         EXPECT_EQ(p.tables.ports[0].meterType, meter::None);
         EXPECT_EQ(p.tables.ports[2].meterType, meter::None);
       }},
      {"OverlongTokensAreCutAt2100",
       "M " + std::string(5000, '1') + "\n" + std::string(3000, 'Z') + "\n" + kM1,
       -1,
       {}},
      {"BinaryGarbage", garbage(20000, 1), -1, {}, Language::English, true},
      {"GarbageWithLineFeeds",
       garbage(20000, 2) + "\n\n" + garbage(5000, 3),
       -1,
       {},
       Language::English,
       true},
      {"EnglishFileUnderGermanReadsItsPoint", "M 01/15/03 10:00:01   0 1 1.2340e+000    V\n", 1,
       [](const Player& p) { EXPECT_EQ(p.entry(0).portValue[0], 1.234f); }, Language::German},
      {"GermanFileUnderGerman", "M 01/15/03 10:00:01   0 1 1,2340e+000    V\n", 1,
       [](const Player& p) { EXPECT_EQ(p.entry(0).portValue[0], 1.234f); }, Language::German},
      {"TruncatedScreenLineLeavesTheImage", "Z  5a0 0", 0,
       [](const Player& p) {
         // A screen line cut short must neither switch to the graphics mode nor leave a partly
         // filled image.
         EXPECT_FALSE(p.graphicsMode.load());
         EXPECT_EQ(p.screen, GraphicsScreen{});
       }},
      {"MalformedDateIgnoresTheSample", "M 1/x/03 10:00:01   0 1 1.0000e+000    V\n" + kM1, 1,
       [](const Player& p) { EXPECT_EQ(p.entry(0).time.seconds, kJan15th2003 + 1); }},
  };
}

class MalformedFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(MalformedFile, EndsWithTheEndOfFileTextAndKeepsOnlyWholeEntries) {
  const FileCase& c = GetParam();
  Player p(2000, c.lang);
  ASSERT_TRUE(p.start(c.content));
  // The limit of 100 pages stops a playback that never gets to its end from hanging the run; the
  // moreToRead check below then reports it.
  for (int step = 0; c.pageToEnd && p.playback.moreToRead() && step < 100; ++step) {
    p.page(&Playback::readNext);
  }
  if (c.count >= 0) {
    EXPECT_EQ(p.tables.ring.count(), c.count);
  }
  EXPECT_LE(p.tables.ring.count(), 2000);
  // A file of the other language's numbers has a note behind the end-of-file text.
  EXPECT_EQ(p.status().rfind(c.lang == Language::German ? "Fileende erreicht" : kEndOfFile, 0), 0u)
      << p.status();
  EXPECT_FALSE(p.playback.moreToRead());
  if (c.check) c.check(p);
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedFile, ::testing::ValuesIn(fileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Playback, SampleMarksOnlyTheRecordedPortsValidWhateverTheSlotHeld) {
  Player p;
  for (int32_t k = 0; k < 4; ++k) {
    // Leaves old flags in the slots that the recording will fill. If loading only set the flags of
    // recorded ports, ports 2 and 4 would still look valid afterwards.
    SampleRecord& s = p.tables.ring.slot(k);
    for (bool& v : s.portValid) v = true;
  }
  ASSERT_TRUE(p.start("M 01/15/03 10:00:01   0 1 1.0000e+000    V 3 3.0000e+000    V\n"));
  const SampleRecord& s = p.entry(0);
  EXPECT_TRUE(s.portValid[0]);
  EXPECT_FALSE(s.portValid[1]);
  EXPECT_TRUE(s.portValid[2]);
  EXPECT_FALSE(s.portValid[3]);
  EXPECT_EQ(s.portValue[2], 3.0f);
}

// --- commands -------------------------------------------------------------------------------

TEST(Playback, MissingFileShowsNoFileAndStartsNothing) {
  Player p(2000, Language::German);
  EXPECT_FALSE(p.playback.readStart(std::string("/rec/none.CMM")));
  EXPECT_FALSE(p.playback.active());
  EXPECT_EQ(p.status(), "File nicht vorhanden oder in Benutzung");
  EXPECT_EQ(p.bus.records().size(), 0u);
}

TEST(Playback, StartResetsTheGraphsAndLoadHoldsTheChartAndRedraws) {
  Player p;
  GraphRecord& g = p.tables.graphs[5];
  g.slotFree = false;
  g.chartScale = 3.0f;
  g.displayCounts = 40000;
  g.operation[0] = op::Div;
  ASSERT_TRUE(p.start(kM1));
  EXPECT_TRUE(g.slotFree);
  EXPECT_EQ(g.chartScale, 1.0f);
  EXPECT_EQ(g.displayCounts, 2000);
  EXPECT_EQ(g.operation[0], op::Div);  // operators wait for a K line
  EXPECT_TRUE(p.chartHeld);
  // The counts are exact on purpose: a start that loaded its screen twice would be noticed here.
  EXPECT_EQ(p.bus.countViewUpdates(WindowId::BigTextPane), 1);
  ASSERT_EQ(p.bus.sent(WindowId::ChartView).size(), 1u);
  EXPECT_TRUE(std::holds_alternative<platform::msg::Redraw>(p.bus.sent(WindowId::ChartView)[0]));
}

TEST(Playback, StopKeepsTheRingAndIgnoresAQueuedLoad) {
  Player p;
  ASSERT_TRUE(p.start(kU + kM1));
  p.playback.readNext();  // posts its playback message, still queued when the playback ends
  // Set by hand because this recording has no screen image; readStop has to clear it in any case.
  p.graphicsMode = true;
  p.playback.readStop();
  EXPECT_FALSE(p.playback.active());
  EXPECT_FALSE(p.graphicsMode.load());
  EXPECT_EQ(p.status(), "");
  // Stands for the queued message arriving late. With the playback over it must do nothing, so the
  // two entries stay.
  p.playback.loadScreen();
  EXPECT_EQ(p.tables.ring.count(), 2);
}

// A recording is read with the decimal separator it was written with, whatever the language in
// use; status pane 0 says so when the two differ.
struct SeparatorCase {
  const char* name;
  Language ui;
  std::string file;
  const char* status;  // "" for none
};

// GoogleTest looks for this function when it prints a parameter; it keeps failure messages to the
// case's name.
void PrintTo(const SeparatorCase& c, std::ostream* os) { *os << c.name; }

class FileSeparator : public ::testing::TestWithParam<SeparatorCase> {};

const std::string kEnglishNumbers =
    "K 1 1 256 256 0 0 0 3 0 1  2.5000e+000  1.0000e+000  1.0000e+000 V\n"
    "M 01/15/03 10:00:01   0 1 2.4700e+000    V\n";
const std::string kGermanNumbers =
    "K 1 1 256 256 0 0 0 3 0 1  2,5000e+000  1,0000e+000  1,0000e+000 V\n"
    "M 01/15/03 10:00:01   0 1 2,4700e+000    V\n";

TEST_P(FileSeparator, ValuesAndCorrectionsAreReadWhole) {
  const SeparatorCase& c = GetParam();
  Player p(2000, c.ui);
  ASSERT_TRUE(p.start(c.file));
  EXPECT_EQ(p.entry(0).portValue[0], 2.47f);
  EXPECT_EQ(p.tables.graphs[0].correction[0], 2.5f);
  const std::string end = c.ui == Language::German ? "Fileende erreicht" : kEndOfFile;
  // A note follows the end-of-file text after one blank; with an empty note the text stands alone.
  EXPECT_EQ(p.status(), *c.status ? end + " " + c.status : end);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileSeparator,
    ::testing::Values(
        SeparatorCase{"EnglishFileGermanUi", Language::German, kEnglishNumbers,
                      "Die Datei hat Zahlen mit Dezimalpunkt (englisch): so gelesen."},
        SeparatorCase{"GermanFileEnglishUi", Language::English, kGermanNumbers,
                      "The file has numbers with a decimal comma (German): read as such."},
        SeparatorCase{"EnglishFileEnglishUi", Language::English, kEnglishNumbers, ""},
        SeparatorCase{"GermanFileGermanUi", Language::German, kGermanNumbers, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Playback, ALanguageGivenForTheNumbersIsUsedAsGivenWithoutANote) {
  Player p(2000, Language::German);
  // Has to come before the start, because the first screen is read during readStart. It replaces
  // the choice made from the file itself, so 2.4700 read with a comma as separator ends at the
  // point and gives 2.
  p.playback.setNumberLanguage(Language::German);
  ASSERT_TRUE(p.start(kEnglishNumbers));
  EXPECT_EQ(p.entry(0).portValue[0], 2.0f);  // cut at the point, as velquor-tool was told
  EXPECT_EQ(p.status(), "Fileende erreicht");
}

// The file's meters and graphs stand in for the live ones only while it is played back.
TEST(Playback, StopBringsBackTheMetersAndGraphsOfBefore) {
  Player p;
  p.tables.ports[1].meterType = meter::Metrix45;
  p.tables.ports[1].countRange = 20000;
  p.tables.ports[3].meterType = meter::Gdm705;
  GraphRecord& ohms = p.tables.graphs[1];
  ohms.slotFree = false;
  ohms.source[0] = 1;
  ohms.displayCounts = ohms.sourceCounts = 20000;
  ohms.colour = 2;
  std::snprintf(ohms.unitText, sizeof ohms.unitText, "OHM");
  const auto graphs = p.tables.graphs;

  ASSERT_TRUE(
      p.start("C 2 2\nC 4 0\n"
              "K 1 1 256 256 0 0 0 0 0 5  1.0000e+000  1.0000e+000  1.0000e+000 V\n" +
              kM1));
  // The file changes every part of the set-up that was prepared: port 4 loses its meter, graph 2
  // has no K line and becomes free, and graph 1 gets colour 5. Without these changes the checks
  // after the stop would pass even if nothing were restored.
  EXPECT_EQ(p.tables.ports[3].meterType, meter::None);
  EXPECT_TRUE(p.tables.graphs[1].slotFree);
  EXPECT_EQ(p.tables.graphs[0].colour, 5);
  const std::size_t postsBefore = p.bus.records().size();

  p.playback.readStop();
  EXPECT_EQ(p.tables.ports[1].meterType, meter::Metrix45);
  EXPECT_EQ(p.tables.ports[1].countRange, 20000);
  EXPECT_EQ(p.tables.ports[3].meterType, meter::Gdm705);
  for (int g = 0; g < kGraphCount; ++g) {
    SCOPED_TRACE(g);
    EXPECT_EQ(p.tables.graphs[g].slotFree, graphs[g].slotFree);
    EXPECT_EQ(p.tables.graphs[g].colour, graphs[g].colour);
    EXPECT_EQ(p.tables.graphs[g].displayCounts, graphs[g].displayCounts);
    EXPECT_STREQ(p.tables.graphs[g].unitText, graphs[g].unitText);
  }
  EXPECT_EQ(p.tables.ring.count(), 1) << "the ring keeps the screen";
  // The windows draw the screen again with the graphs of now.
  EXPECT_GT(p.bus.records().size(), postsBefore);

  // A second playback sets aside the set-up that came back, not the first file's.
  ASSERT_TRUE(p.start("C 2 1\n" + kM1));
  ASSERT_TRUE(p.start(kM1));  // Read Start while one is active ends that one first
  p.playback.endPlayback(false);
  // If the second start had saved the set-up while the first file's was still in place, port 2
  // would now have the type from "C 2 1".
  EXPECT_EQ(p.tables.ports[1].meterType, meter::Metrix45);
  EXPECT_FALSE(p.tables.graphs[1].slotFree);
}

TEST(Playback, AMeasurementAfterAPlaybackStartsOnAnEmptyRing) {
  Player p;
  ASSERT_TRUE(p.start(kU + kM1));
  ASSERT_TRUE(p.playback.ringHoldsRecording());
  p.playback.makeWayForMeasurement();
  EXPECT_FALSE(p.playback.active());
  EXPECT_EQ(p.tables.ring.count(), 0);
  EXPECT_FALSE(p.playback.ringHoldsRecording());

  // A live ring stays as it is.
  p.tables.ring.reset(500, p.clock.now());
  p.playback.makeWayForMeasurement();
  // The reset leaves its marker as the only entry, so a count of 1 shows that the live ring was
  // not emptied.
  EXPECT_EQ(p.tables.ring.count(), 1);
}

// Central European time: standard one hour east of UTC, summer time two hours east from the last
// Sunday of March to the last Sunday of October (2003 only, which is all the test needs).
class CentralEuropeanClock : public platform::Clock {
 public:
  static constexpr int32_t kSummerStart = 1048986000;  // 2003-03-30 01:00 UTC
  static constexpr int32_t kSummerEnd = 1067130000;    // 2003-10-26 01:00 UTC
  // The start belongs to summer time and the end does not, so kSummerEnd itself is already
  // standard time.
  static bool summer(int32_t s) { return s >= kSummerStart && s < kSummerEnd; }

  SampleTime now() override {
    // The offset is given in minutes west of UTC, hence negative here: -60 in winter and -120 in
    // summer.
    return SampleTime{nowSeconds, 0, static_cast<int16_t>(summer(nowSeconds) ? -120 : -60),
                      static_cast<int16_t>(summer(nowSeconds) ? 1 : 0)};
  }
  LocalTime toLocal(int32_t seconds) override {
    // The offset follows from the second being converted, not from nowSeconds. Adding it first and
    // then using gmtime_r gives the local time without depending on the time zone of the machine
    // that runs the test.
    const time_t local = static_cast<time_t>(seconds) + (summer(seconds) ? 7200 : 3600);
    std::tm tm{};
    gmtime_r(&local, &tm);
    return platform::localTimeOf(tm);
  }
  int32_t nowSeconds = 0;
};

TEST(Playback, RecordedLocalTimesComeBackInSummerAndWinterTime) {
  // The times sit at the edges of the clock changes. kSummerStart is 03:00 local, just after the
  // skipped hour, and kSummerEnd - 3601 is 01:59:59, just before the repeated one. kSummerEnd is
  // 02:00 standard time, a local time that also occurred 3600 seconds earlier in summer time.
  const int32_t times[] = {
      kJan15th2003, 1057060800 /* July 1st */, CentralEuropeanClock::kSummerStart,
      CentralEuropeanClock::kSummerEnd - 3601, CentralEuropeanClock::kSummerEnd};
  // Plays the same times back once in winter and once in summer. Converting with the offset of the
  // playback day instead of the recorded day would shift the July sample by 3600 seconds when
  // played in January.
  for (int32_t playedIn : {kJan15th2003, 1057060800}) {
    CentralEuropeanClock clock;
    Tables tables;
    Catalogue catalogue;
    MemoryFileSystem files;
    int32_t rate = 1000;
    RecordingWriter writer(tables, catalogue, clock, files, rate);
    std::string error;
    ASSERT_TRUE(writer.open(kFile, error));
    Readings readings{};
    readings[0].valid = true;
    readings[0].mantissa = 1;
    for (int32_t t : times) {
      clock.nowSeconds = t;
      ASSERT_TRUE(writer.writeSampleLine(clock.now(), readings));
    }
    ASSERT_TRUE(writer.close());

    clock.nowSeconds = playedIn;
    Tables played;
    ScriptedUi ui;
    RecordingBus bus;
    ViewRouter views{bus};
    std::atomic<bool> graphicsMode{false};
    GraphicsScreen screen{};
    bool held = false;
    TimeAxis axis;
    Playback playback(played, catalogue, ui, views, clock, files,
                      PlaybackLinks{graphicsMode, screen, held, axis});
    ASSERT_TRUE(playback.readStart(std::string(kFile)));
    ASSERT_EQ(played.ring.count(), 5);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(played.ring.entry(k).time.seconds, times[k]) << k;
    // The hour repeated in autumn reads as standard time.
    EXPECT_EQ(played.ring.entry(4).time.seconds, times[4]);
  }
}

}  // namespace
}  // namespace vq
