// Fault matrix, playback rows: files on disk that are truncated, binary, have an enormous line or
// come from the other language's number locale, played back through the real file system. Every
// row must end with the end-of-file text in the status bar, without a crash, with a ring the views
// can draw (count within capacity, every entry a sample or a marker) and with every whole line
// that the file does hold still read.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/Evaluation.h"
#include "core/Playback.h"
#include "core/RecordingWriter.h"
#include "displays/ViewRouter.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemoryFileSystem.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/ScriptedUi.h"
#include "tests/OddFiles.h"

namespace vq {
namespace {

using platform::testing::ManualClock;
using platform::testing::RecordingBus;
using platform::testing::ScriptedUi;

// Plays odd files through a real Playback and checks what reaches the ring, the graph table and
// the status text. recordedFile makes well-formed recordings in memory, ScratchFile puts them or
// damaged bytes on disk, and a Player reads them back. The truncation test compares every cut with
// a player that read the whole file, while the table of FileCase rows runs through one
// parameterised test that checks the first screen, then pages to the end. The last test gives
// readStart paths that are no regular files and expects a refusal.
constexpr int32_t kJan15th2003 = 1042624800;  // 2003-01-15 10:00:00 UTC
constexpr int32_t kCapacity = 2000;

// A scratch file for one test, removed at the end.
class ScratchFile {
 public:
  // mkstemp replaces the six X in place, so the name must be a writable array. It also creates the
  // file; the descriptor is closed at once because write and Playback open the file by its path.
  ScratchFile() {
    char name[] = "/tmp/vq-playback-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path_ = name;
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& path() const { return path_; }
  // Writes the pieces one after the other, so a large file is never held whole.
  void write(const std::function<void(std::ofstream&)>& pieces) const {
    // Truncating lets one scratch file serve many contents in turn, a shorter one leaving no tail
    // of the longer. The stream is flushed and closed on return, so a readStart that follows sees
    // every byte.
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    pieces(out);
  }
  void write(const std::string& content) const {
    write([&](std::ofstream& out) { out << content; });
  }

 private:
  std::string path_;
};

// One playback with all that it refers to. Each test or cut takes a fresh one, so no entry or
// graph is left over from an earlier file.
struct Player {
  explicit Player(Language lang) {
    // The ring needs its capacity before anything is read; checkRing also divides by it.
    tables.ring.allocate(kCapacity);
    catalogue.applyLanguage(lang);
  }
  bool start(const std::string& path) { return playback.readStart(path); }
  // Pages on until the end of the file, as a user pressing "Read next" would.
  void pageToTheEnd() {
    // A bound against a reader that never reaches the end; a screen takes at least one line.
    for (int step = 0; step < 100000 && playback.moreToRead(); ++step) {
      // Every screen is checked, not just the last. A fatal assertion in checkRing ends only that
      // call, so the paging goes on after it.
      playback.readNext();
      playback.loadScreen();
      checkRing();
    }
  }
  void checkRing() const {
    const SampleRing& ring = tables.ring;
    ASSERT_GE(ring.count(), 0);
    ASSERT_LE(ring.count(), ring.capacity());
    // Entries fill the ring from slot 0: with 41 entries the position must be 41, with all 2000
    // slots used it must be 0 again.
    EXPECT_EQ(ring.position(), ring.count() % ring.capacity());
    for (int32_t k = 0; k < ring.count(); ++k) {
      const SampleRecord& e = ring.entry(k);
      ASSERT_TRUE(e.kind == entry::Sample || e.kind == entry::Marker) << k;
      EXPECT_LE(e.time.millis, 999) << k;
      // A marker carries no readings, so a port flagged valid in one would offer the views a value
      // that was never measured.
      if (e.kind == entry::Marker) {
        for (bool v : e.portValid) EXPECT_FALSE(v) << k;
      }
    }
    for (const GraphRecord& g : tables.graphs) {
      // The unit needs its terminating zero inside the array, or reading it as text would run past
      // the end. This is asked of free slots too, hence before the skip.
      ASSERT_NE(std::memchr(g.unitText, 0, sizeof g.unitText), nullptr);
      if (g.slotFree) continue;
      // A source must be a port index or kNoSource, whatever numbers the file's K line held.
      for (int32_t s : g.source) EXPECT_TRUE((s >= 0 && s < kPortCount) || s == kNoSource);
      EXPECT_TRUE(g.colour >= 0 && g.colour <= kNoColour);
    }
  }
  std::string status() const { return ui.statusText(0); }
  const SampleRecord& entry(int32_t k) const { return tables.ring.entry(k); }

  Tables tables;
  Catalogue catalogue;
  ScriptedUi ui;
  RecordingBus bus;
  ViewRouter views{bus};
  ManualClock clock{kJan15th2003};
  std::atomic<bool> graphicsMode{false};
  GraphicsScreen screen{};
  bool chartHeld = false;
  TimeAxis axis;
  // Declared last because it is built from references to the members above: they exist before it
  // and are destroyed after it.
  Playback playback{tables,
                    catalogue,
                    ui,
                    views,
                    clock,
                    platform::posixFileSystem(),
                    PlaybackLinks{graphicsMode, screen, chartHeld, axis}};
};

// The texts are spelled out instead of taken from the catalogue, so that a wrong catalogue row
// shows up as a failure.
std::string endOfFileText(Language lang) {
  return lang == Language::German ? "Fileende erreicht" : "End of File reached";
}

// What the recording writer writes for `runs` runs of a Metrix 3 1/2 on COM1 and a VC 506 on
// COM3 under `lang`: U, two C lines, a K line, then one M line per run.
std::string recordedFile(Language lang, int runs) {
  Tables tables;
  Catalogue catalogue;
  catalogue.applyLanguage(lang);
  ManualClock clock(kJan15th2003);
  platform::MemoryFileSystem files;
  // Equal to the clock step between runs below; playback gives it back as the marker's interval.
  int32_t rate = 500;
  tables.ports[0].meterType = meter::Metrix35;
  tables.ports[2].meterType = meter::Vc506;
  tables.graphs[0].slotFree = false;
  tables.graphs[0].source[0] = 0;
  tables.graphs[0].source[1] = 2;
  tables.graphs[0].operation[0] = op::Sub;
  tables.graphs[0].correctionOp[0] = op::Mul;
  // A negative fraction, so that its sign and the decimal separator of the language must both
  // survive the way through the file. The graph's unit is left unset and comes back as "?".
  tables.graphs[0].correction[0] = -0.5f;
  RecordingWriter writer(tables, catalogue, clock, files, rate);
  std::string error;
  EXPECT_TRUE(writer.open("/r.CMM", error));
  // Run i reads (1000 + i) / 1000 V on COM1 and -100 * i OHM on COM3, so run 3 gives 1.003 and
  // -300. The clock advances after the write: run 1 is stamped 10:00:00.000 and run 3 a full
  // second later.
  for (int i = 1; i <= runs; ++i) {
    Readings readings{};
    readings[0].valid = true;
    readings[0].mantissa = 1000 + i;
    readings[0].exponent = -3;
    std::strcpy(readings[0].unitText, "V");
    readings[2].valid = true;
    readings[2].mantissa = -i;
    readings[2].exponent = 2;
    std::strcpy(readings[2].unitText, "OHM");
    writer.writeRun(clock.now(), readings);
    clock.advance(std::chrono::milliseconds(500));
  }
  // Read while the writer is still open, so each line must have reached the file by the time its
  // write returned.
  return files.content("/r.CMM");
}

constexpr int kConfigLines = 4;  // U, C, C, K

// --- truncated -------------------------------------------------------------------------------

TEST(PlaybackOfATruncatedFile, EveryCutKeepsTheWholeLinesBeforeItWithTheirValues) {
  for (Language lang : {Language::English, Language::German}) {
    const std::string whole = recordedFile(lang, 40);
    ScratchFile file;
    file.write(whole);
    // The reference for all cuts. Its ring is still read after readStop, when the file itself has
    // long been overwritten.
    Player full(lang);
    ASSERT_TRUE(full.start(file.path()));
    ASSERT_EQ(full.tables.ring.count(), 41);  // the marker and 40 samples
    full.playback.readStop();                 // the file is opened without sharing

    // Every cut through the configuration and the last three sample lines.
    std::vector<std::size_t> cuts;
    // Starts at 0, so the empty file is among the cuts: it too must open and report the end of
    // file.
    for (std::size_t at = 0; at < 220; ++at) cuts.push_back(at);
    // Starts on the final line feed and steps back three times, to the one that ends the fourth
    // line from the end. The cuts from there on take in each byte of the last three sample lines
    // and, at whole.size(), the uncut file.
    std::size_t lastLines = whole.size() - 1;
    for (int line = 0; line < 3; ++line) lastLines = whole.rfind('\n', lastLines - 1);
    for (std::size_t at = lastLines; at <= whole.size(); ++at) cuts.push_back(at);

    for (std::size_t at : cuts) {
      const std::string cut = whole.substr(0, at);
      file.write(cut);
      Player p(lang);
      ASSERT_TRUE(p.start(file.path())) << at;
      p.checkRing();
      EXPECT_EQ(p.status(), endOfFileText(lang)) << at;
      EXPECT_FALSE(p.playback.moreToRead()) << at;
      const long lines = std::count(cut.begin(), cut.end(), '\n');
      // The configuration lines together give one entry, the marker, which is there as soon as the
      // first line is whole. No line feed gives 0, one to four give 1, seven give 1 + 3 = 4, and
      // the whole file's 44 give 41. A line that lacks only its line feed counts for nothing.
      const int32_t expected =
          lines == 0 ? 0 : static_cast<int32_t>(1 + std::max(0L, lines - kConfigLines));
      ASSERT_EQ(p.tables.ring.count(), expected) << "cut at " << at << ": [" << cut << "]";
      for (int32_t k = 0; k < expected; ++k) {
        EXPECT_EQ(p.entry(k).time.seconds, full.entry(k).time.seconds) << at << " " << k;
        EXPECT_EQ(p.entry(k).portValue[0], full.entry(k).portValue[0]) << at << " " << k;
        EXPECT_EQ(p.entry(k).portValue[2], full.entry(k).portValue[2]) << at << " " << k;
      }
    }
  }
}

// --- binary, enormous lines, other locale ----------------------------------------------------

struct FileCase {
  const char* name;
  // Writes to the stream piece by piece, so a row of fifty megabytes needs no string of that size.
  std::function<void(std::ofstream&)> content;
  Language lang;
  int32_t count;  // entries of the first screen; -1: whatever the bytes make
  // May be empty; the test then makes only the checks common to all rows.
  std::function<void(const Player&)> check;
};

std::ostream& operator<<(std::ostream& os, const FileCase& c) { return os << c.name; }

// The standard fixes the sequence of mt19937 for a given seed, so a failing row fails again with
// the same bytes.
void randomBytes(std::ofstream& out, std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string block(65536, '\0');
  for (std::size_t done = 0; done < size; done += block.size()) {
    for (char& c : block) c = static_cast<char>(random() & 0xFF);
    // The last block is cut to size: 300000 bytes are four blocks of 65536 and one of 37856.
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
  }
}

void repeated(std::ofstream& out, char c, std::size_t size) {
  // One block of 1 MiB is written again and again; k50MB takes exactly fifty of them.
  const std::string block(1 << 20, c);
  for (std::size_t done = 0; done < size; done += block.size()) {
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
  }
}

constexpr std::size_t k50MB = 50u << 20;
// A sample of port 1, 7.25 s after kJan15th2003, with the English decimal point. No U line goes
// with it, so a file in which only this line is readable gives one entry and no marker.
const char* const kGoodLine = "M 01/15/03 10:00:07 250 1 1.5000e+000    V\n";

void expectTheGoodLineLast(const Player& p) {
  // Fatal, because the index count - 1 below would be -1 for an empty ring.
  ASSERT_GE(p.tables.ring.count(), 1);
  const SampleRecord& last = p.entry(p.tables.ring.count() - 1);
  EXPECT_EQ(last.kind, entry::Sample);
  EXPECT_EQ(last.time.seconds, kJan15th2003 + 7);
  EXPECT_EQ(last.time.millis, 250);
  EXPECT_TRUE(last.portValid[0]);
  EXPECT_EQ(last.portValue[0], 1.5f);
}

std::vector<FileCase> fileCases() {
  return {
      {"RandomMegabyte",
       [](std::ofstream& out) { randomBytes(out, 1u << 20, 7); },
       Language::English,
       -1,
       {}},
      {"RandomBytesThenAGoodLine",
       [](std::ofstream& out) {
         randomBytes(out, 300000, 8);
         // The leading line feed ends whatever the random bytes began, so the good line starts a
         // line of its own.
         out << "\n" << kGoodLine;
       },
       Language::German,
       -1,
       {}},
      {"ThisTestProgramAsARecording",
       [](std::ofstream& out) {
         // On Linux this path is the running executable. Its string constants include recording
         // lines such as kGoodLine amid machine code, so the number of entries is left open.
         std::ifstream self("/proc/self/exe", std::ios::binary);
         out << self.rdbuf();
       },
       Language::English,
       -1,
       {}},
      {"FiftyMegabyteLineOfAnUnknownTypeIsSkippedWhole",
       [](std::ofstream& out) {
         out << "X ";
         repeated(out, 'x', k50MB);
         out << "\n" << kGoodLine;
       },
       Language::English, 1, expectTheGoodLineLast},
      {"FiftyMegabyteValueInASampleLine",
       [](std::ofstream& out) {
         // The number is far beyond the range of a float. Whether it makes an entry is left open;
         // what counts is that the line after it is read correctly.
         out << "M 01/15/03 10:00:01   0 1 ";
         repeated(out, '1', k50MB);
         out << "    V\n" << kGoodLine;
       },
       Language::English, -1, expectTheGoodLineLast},
      {"FiftyMegabyteUnitInAGraphLine",
       [](std::ofstream& out) {
         out << "K 1 1 256 256 0 0 0 0 0 1  1.0000e+000  1.0000e+000  1.0000e+000 ";
         repeated(out, 'V', k50MB);
         out << "\n" << kGoodLine;
       },
       Language::English, 1,
       [](const Player& p) {
         expectTheGoodLineLast(p);
         EXPECT_FALSE(p.tables.graphs[0].slotFree);
         // Three characters of the unit are kept, however long the text in the file.
         EXPECT_STREQ(p.tables.graphs[0].unitText, "VVV");
       }},
      {"FiftyMegabyteLineWithoutLineFeed",
       [](std::ofstream& out) {
         // The good line comes first here: the unfinished M line after it must add no entry and
         // must not disturb the one already read.
         out << kGoodLine << "M ";
         repeated(out, '7', k50MB);
       },
       Language::English, 1, expectTheGoodLineLast},
      // The file's own separator, whatever the language in use.
      {"GermanFileUnderEnglishReadsItsComma",
       [](std::ofstream& out) { out << recordedFile(Language::German, 3); }, Language::English, 4,
       [](const Player& p) {
         // Entry 0 is the marker, so entry 1 is run 1. A reader that stopped at the comma would
         // give 1 instead of 1.001.
         EXPECT_EQ(p.entry(1).portValue[0], 1.001f);
         EXPECT_EQ(p.entry(1).portValue[2], -100.0f);
         EXPECT_EQ(p.tables.graphs[0].correction[0], -0.5f);
         EXPECT_EQ(p.tables.graphs[0].operation[0], op::Sub);
         EXPECT_EQ(p.entry(3).time.seconds, kJan15th2003 + 1);
       }},
      {"EnglishFileUnderGermanReadsItsPoint",
       [](std::ofstream& out) { out << recordedFile(Language::English, 3); }, Language::German, 4,
       [](const Player& p) {
         EXPECT_EQ(p.entry(2).portValue[0], 1.002f);
         EXPECT_EQ(p.tables.graphs[0].correction[0], -0.5f);
       }},
      {"WindowsLineEnds",
       [](std::ofstream& out) {
         std::string text = recordedFile(Language::English, 3);
         // After the insertion the line feed stands at at + 1, so the search goes on from at + 2;
         // from at + 1 it would find the same one for ever.
         for (std::size_t at = text.find('\n'); at != std::string::npos;
              at = text.find('\n', at + 2)) {
           text.insert(at, "\r");
         }
         out << text;
       },
       Language::English, 4,
       [](const Player& p) {
         EXPECT_EQ(p.entry(3).portValue[0], 1.003f);
         EXPECT_EQ(p.entry(3).portValue[2], -300.0f);
         EXPECT_EQ(p.tables.ports[2].meterType, meter::Vc506);
         // The carriage return ends the line; it is not part of the unit.
         EXPECT_STREQ(p.tables.graphs[0].unitText, "?");
       }},
      {"CarriageReturnLineEnds",
       [](std::ofstream& out) {
         std::string text = recordedFile(Language::English, 3);
         // Leaves no line feed in the file. A reader that knew only line feeds would see a single
         // line and not four entries.
         std::replace(text.begin(), text.end(), '\n', '\r');
         out << text;
       },
       Language::English, 4,
       [](const Player& p) {
         EXPECT_EQ(p.entry(0).kind, entry::Marker);
         EXPECT_EQ(p.entry(1).portValue[0], 1.001f);
         EXPECT_EQ(p.entry(3).portValue[0], 1.003f);
         EXPECT_EQ(p.entry(3).portValue[2], -300.0f);
         EXPECT_EQ(p.tables.ports[2].meterType, meter::Vc506);
         EXPECT_FALSE(p.tables.graphs[0].slotFree);
         EXPECT_STREQ(p.tables.graphs[0].unitText, "?");
       }},
      {"Utf8ByteOrderMarkBeforeTheFirstLine",
       [](std::ofstream& out) { out << "\xEF\xBB\xBF" << recordedFile(Language::English, 3); },
       Language::English, 4,
       [](const Player& p) {
         // The marker comes from the U line, which is the first. Were the three mark bytes taken
         // as part of that line, its type would not be recognised and the marker would be missing.
         EXPECT_EQ(p.entry(0).kind, entry::Marker);
         EXPECT_EQ(p.entry(0).markerInterval(), 500);
         EXPECT_EQ(p.entry(3).portValue[0], 1.003f);
         EXPECT_EQ(p.tables.ports[0].meterType, meter::Metrix35);
       }},
      {"GraphLineWithoutAUnitLeavesTheNextLineAlone",
       [](std::ofstream& out) {
         // A reader that skipped white space across the line end would take the M of the next line
         // as the unit and lose the sample.
         out << "K 1 1 256 256 0 0 0 0 0 1  1.0000e+000  1.0000e+000  1.0000e+000\n" << kGoodLine;
       },
       Language::English, 1,
       [](const Player& p) {
         expectTheGoodLineLast(p);
         EXPECT_FALSE(p.tables.graphs[0].slotFree);
         EXPECT_STREQ(p.tables.graphs[0].unitText, "?");
       }},
      {"LinesShortOfFieldsLeaveTheNextLineAlone",
       [](std::ofstream& out) {
         // Each line breaks off before its last fields and must be dropped whole: port 3 stays
         // without a meter, graph 2 stays free and the U line makes no marker. The file counts
         // from 1, the tables from 0, hence ports[2] and graphs[1] below.
         out << "C 3\nU 01/15/03 10:00:00   0\nK 2 1 256 256 0 0 0 0 0 1  1.0000e+000\n"
             << kGoodLine;
       },
       Language::English, 1,
       [](const Player& p) {
         expectTheGoodLineLast(p);
         EXPECT_EQ(p.tables.ports[2].meterType, meter::None);
         EXPECT_TRUE(p.tables.graphs[1].slotFree);
       }},
      {"Utf8UnitText",
       [](std::ofstream& out) {
         // Three bytes, which just fit the unit: two for the degree sign and one for the C. The C
         // is written as \x43 because a plain C after \xB0 would be read as a further hex digit.
         out << "K 1 1 256 256 0 0 0 0 0 1  1.0000e+000  1.0000e+000  1.0000e+000 "
                "\xC2\xB0\x43\n"
             << kGoodLine;
       },
       Language::English, 1,
       [](const Player& p) { EXPECT_STREQ(p.tables.graphs[0].unitText, "\xC2\xB0\x43"); }},
  };
}

class PlaybackOfAFaultyFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(PlaybackOfAFaultyFile, EndsWithTheEndOfFileTextAndADrawableRing) {
  const FileCase& c = GetParam();
  ScratchFile file;
  file.write(c.content);
  Player p(c.lang);
  ASSERT_TRUE(p.start(file.path()));
  p.checkRing();
  if (c.count >= 0) {
    EXPECT_EQ(p.tables.ring.count(), c.count);
  }
  // Count and check describe the first screen, so both come before the paging. The test for an
  // empty function is needed, since calling one throws.
  if (c.check) c.check(p);
  p.pageToTheEnd();
  EXPECT_FALSE(p.playback.moreToRead());
  // A file of the other language's numbers has a note behind it.
  EXPECT_EQ(p.status().rfind(endOfFileText(c.lang), 0), 0u) << p.status();
  p.playback.readStop();
  EXPECT_FALSE(p.playback.active());
  EXPECT_FALSE(p.graphicsMode.load());
}

// --- paths that are not files ------------------------------------------------------------------

TEST(ReadStartOnAPathThatIsNoFile, IsRefusedAtOnceWithATextThatNamesIt) {
  testing::OddFiles odd;
  const std::string fifo = odd.fifo();
  ASSERT_FALSE(fifo.empty());
  struct Row {
    std::string path;
    Language lang;
    std::string text;
  };
  std::vector<Row> rows = {
      {fifo, Language::English, fifo + ": not a regular file but a named pipe (FIFO)"},
      {fifo, Language::German,
       fifo + ": keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO)"},
      {odd.folder(), Language::English, odd.path("folder") + ": not a regular file but a folder"},
  };
  const std::string device = odd.nullDevice();
  // An empty path means that no device node could be made; the other rows run all the same.
  if (!device.empty()) {
    rows.push_back({device, Language::English, device + ": not a regular file but a device"});
  }
  for (const Row& row : rows) {
    Player p(row.lang);
    // Starts as true, so only a start that really returned false passes the check below.
    bool started = true;
    // Opening a FIFO for reading normally blocks until someone opens it for writing, so a
    // readStart that simply opened the path would hang the test.
    ASSERT_TRUE(testing::returnsWithoutWaitingOn(fifo, [&] { started = p.start(row.path); }))
        << row.path << ": Read Start waited for the other end of the pipe";
    EXPECT_FALSE(started) << row.path;
    EXPECT_FALSE(p.playback.active()) << row.path;
    EXPECT_EQ(p.status(), row.text);
  }
  // Comes last, so the pipe and folder rows have been checked before the test is reported as
  // skipped.
  if (device.empty()) GTEST_SKIP() << "the device row needs mknod, which is not permitted here";
}

// The row names become test names, so they must be unique and consist of letters, digits and
// underscores. Registering the rows writes nothing; each content function runs only in its own
// test.
INSTANTIATE_TEST_SUITE_P(Files, PlaybackOfAFaultyFile, ::testing::ValuesIn(fileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vq
