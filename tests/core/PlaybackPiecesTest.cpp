// A screen read in pieces side by side must leave exactly what the plain reading leaves: the same
// entries, the same next-screen offsets, status texts, graphs, ports, screen images and time axis,
// screen after screen. Recordings with every kind of line are generated, pieces made small so that
// their starts fall everywhere, and both ways compared after each paging command.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Playback.h"
#include "core/Tables.h"
#include "displays/ViewRouter.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/NumberFormat.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/ScriptedUi.h"
#include "tests/OddFiles.h"

namespace vq {
namespace {

constexpr int32_t kJan15th2003 = 1042624800;  // 2003-01-15 10:00:00 UTC

struct Side {
  Side(int32_t capacity, Language lang, platform::Clock& clock) : clock(clock) {
    tables.ring.allocate(capacity);
    catalogue.applyLanguage(lang);
  }
  platform::Clock& clock;
  Tables tables;
  Catalogue catalogue;
  platform::testing::ScriptedUi ui;
  platform::testing::RecordingBus bus;
  ViewRouter views{bus};
  std::atomic<bool> graphicsMode{false};
  GraphicsScreen screen{};
  bool chartHeld = false;
  TimeAxis axis;
  Playback playback{tables,
                    catalogue,
                    ui,
                    views,
                    clock,
                    platform::posixFileSystem(),
                    PlaybackLinks{graphicsMode, screen, chartHeld, axis}};
};

// Everything a load leaves that the views or the next load use, a line each; the values of
// ports and graphs only where they are valid.
std::string state(const Side& side) {
  std::string out;
  char line[256];
  const SampleRing& ring = side.tables.ring;
  std::snprintf(line, sizeof line, "ring %d at %d, next screen at %lld, screen %d, more %d\n",
                ring.count(), ring.position(), static_cast<long long>(side.playback.startOffset()),
                side.playback.screenNo(), side.playback.moreToRead() ? 1 : 0);
  out += line;
  out += "status '" + side.ui.statusText(0) + "'\n";
  for (int32_t k = 0; k < ring.count(); ++k) {
    const SampleRecord& e = ring.entry(k);
    int n = std::snprintf(line, sizeof line, "entry %d: kind %d time %d.%03d", k, e.kind,
                          e.time.seconds, e.time.millis);
    if (e.kind == entry::Marker) {
      n += std::snprintf(line + n, sizeof line - n, " interval %d", e.markerInterval());
    } else {
      for (int p = 0; p < kPortCount; ++p)
        n += e.portValid[p] ? std::snprintf(line + n, sizeof line - n, " %a", e.portValue[p])
                            : std::snprintf(line + n, sizeof line - n, " -");
      for (int g = 0; g < kGraphCount; ++g)
        n += e.graphValid[g] ? std::snprintf(line + n, sizeof line - n, " %a", e.graphValue[g])
                             : std::snprintf(line + n, sizeof line - n, " -");
    }
    out.append(line, static_cast<std::size_t>(n)).push_back('\n');
  }
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& x = side.tables.graphs[g];
    std::snprintf(line, sizeof line,
                  "graph %d: free %d colour %d sources %d %d %d ops %d %d "
                  "corrections %a %a %a unit %.3s\n",
                  g + 1, x.slotFree ? 1 : 0, x.colour, x.source[0], x.source[1], x.source[2],
                  x.operation[0], x.operation[1], x.correction[0], x.correction[1], x.correction[2],
                  x.unitText);
    out += line;
  }
  for (int p = 0; p < kPortCount; ++p)
    out += "meter " + std::to_string(side.tables.ports[p].meterType) + "\n";
  out += "graphics " + std::to_string(side.graphicsMode.load() ? 1 : 0) + " ";
  for (uint8_t b : side.screen) out += std::to_string(b) + ",";
  out += "\naxis " + std::to_string(side.axis.minorGridMinutes) + " " +
         std::to_string(side.axis.majorGridMinutes) + "\n";
  return out;
}

// The first line where two states differ, or "" when they are the same.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t ea = a.find('\n', from), eb = b.find('\n', from);
    if (ea == std::string::npos || eb == std::string::npos)
      return a.size() == b.size() ? "" : "one state is longer";
    const std::string la = a.substr(from, ea - from), lb = b.substr(from, eb - from);
    if (la != lb) return "plain: " + la + "\npieces: " + lb;
    from = ea + 1;
  }
}

// A recording of `lines` lines after the header, with odd lines mixed in as `seed` chooses.
struct Mix {
  uint32_t seed;
  int lines;
  bool odd;         // lines the writer never gives: other layouts, line ends, garbage
  bool graphLines;  // K and C lines between the samples
  bool screenLine;  // a screen line (Z) somewhere
  Language lang;
  int tail;  // 0: as written, 1: the last line cut off, 2: no line end after the last
};

std::string recording(const Mix& mix) {
  std::mt19937 random(mix.seed);
  const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  char line[4096];
  std::string text =
      "U 01/15/03 10:00:00   0   250\nC 1 1\nC 2 2\nC 3 3\nC 4 4\n"
      "K 1 1 256 256 0 0 0 0 0 0  1.0000e+000  1.0000e+000  1.0000e+000 V\n"
      "K 2 1 2 256 3 0 0 0 0 1  1.0000e+000  1.0000e+000  1.0000e+000 W\n";
  if (mix.lang == Language::German)
    for (char& c : text)
      if (c == '.') c = ',';
  const int sep = mix.lang == Language::German ? ',' : '.';
  int64_t ms = 0;
  int screenAt =
      mix.screenLine ? static_cast<int>(random() % static_cast<uint32_t>(mix.lines)) : -1;
  for (int i = 0; i < mix.lines; ++i) {
    ms += 250 + (chance(2) ? 3600 * 1000 * 7 : 0);  // now and then a jump over hours and days
    const int64_t s = 10 * 3600 + ms / 1000;
    const int day = static_cast<int>(15 + s / 86400);
    int n = std::snprintf(line, sizeof line, "M %02d/%02d/03 %02d:%02d:%02d %3d", 1, day,
                          static_cast<int>(s / 3600 % 24), static_cast<int>(s / 60 % 60),
                          static_cast<int>(s % 60), static_cast<int>(ms % 1000));
    const int ports = chance(80) ? 4 : static_cast<int>(random() % 4);
    for (int p = 1; p <= ports; ++p) {
      const double v = (static_cast<int>(random() % 20001) - 10000) *
                       std::pow(10.0, static_cast<int>(random() % 9) - 4);
      n += platform::formatText(line + n, sizeof line - static_cast<std::size_t>(n), mix.lang,
                                " %1d %8.4e %4s", p, v, p == 3 ? "kOhm" : "V");
    }
    std::string l(line, static_cast<std::size_t>(n));
    const char* end = "\n";
    if (mix.odd) {
      switch (random() % 40) {
        case 0:
          end = "\r\n";
          break;
        case 1:
          end = "\r";
          break;
        case 2:
          l.insert(1, "  ");
          break;  // another spacing: the token way
        case 3:
          l.erase(1, 1);
          break;  // "M01/15/03": no blank after M
        case 4:
          l = "garbage 1 2 3";
          break;
        case 5:
          l = "2 1" + std::string(1, static_cast<char>(sep)) + "0000e+000    V";
          break;
        case 6:
          l = "M";
          break;
        case 7:
          l = std::string(3000, 'x');
          break;
        case 8:
          l.replace(l.size() - 4, 4, " 12 ");
          break;  // a bad entry
        case 9:
          text += "\n";
          break;  // an empty line before
        case 10:
          l = "M 99/99/03 99:99:99 999 1 abc V";
          break;
        case 11:
          l += " 2";
          break;  // an entry cut short
        default:
          break;
      }
    }
    if (mix.graphLines && chance(1)) {
      std::snprintf(line, sizeof line,
                    "K %d 1 2 256 %d 0 0 0 0 2  2%c0000e+000  1%c0000e+000  1%c0000e+000 V\n",
                    static_cast<int>(random() % 4) + 1, static_cast<int>(random() % 5), sep, sep,
                    sep);
      text += line;
    }
    if (mix.graphLines && chance(1))
      text += "C " + std::to_string(random() % 4 + 1) + " " + std::to_string(random() % 6) + "\n";
    if (chance(1)) {
      std::snprintf(line, sizeof line, "U 01/%02d/03 %02d:%02d:%02d %3d %5d\n", day,
                    static_cast<int>(s / 3600 % 24), static_cast<int>(s / 60 % 60),
                    static_cast<int>(s % 60), static_cast<int>(ms % 1000),
                    chance(50) ? 1000 : 5000);
      text += line;
    }
    if (i == screenAt) {
      text += "Z ";
      for (int b = 0; b < 1024; ++b) text += "0123456789abcdef"[random() % 16];
      text += "\n";
    }
    text += l;
    text += end;
  }
  if (mix.tail == 1) text.resize(text.size() - 7);
  if (mix.tail == 2 && !text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

struct Case {
  const char* name;
  Mix mix;
  int32_t capacity;
  int64_t pieceBytes;
};

class PlaybackPieces : public ::testing::TestWithParam<Case> {};

// Both ways on the same file (one after the other: playback holds its file for itself), compared
// after Read Start and after every paging command: through all screens to the end, then back
// towards the start and forth again.
std::vector<std::string> play(const std::string& path, const Case& c, platform::Clock& clock,
                              int threads, int64_t& waves) {
  Side side(c.capacity, c.mix.lang, clock);
  side.playback.setPieces(threads, c.pieceBytes, 0, 1);
  std::vector<std::string> states;
  if (!side.playback.readStart(path)) return states;
  states.push_back(state(side));
  const auto page = [&](void (Playback::*command)()) {
    (side.playback.*command)();
    side.playback.loadScreen();
    states.push_back(state(side));
  };
  for (int screens = 0; side.playback.moreToRead() && screens < 400; ++screens)
    page(&Playback::readNext);
  for (int i = 0; i < 3; ++i) page(&Playback::readBefore);
  page(&Playback::readNext);
  side.playback.readStop();
  waves = side.playback.wavesRead();
  return states;
}

void playBothWays(const std::string& path, const Case& c, platform::Clock& clock) {
  int64_t plainWaves = 0, pieceWaves = 0;
  const std::vector<std::string> plain = play(path, c, clock, 1, plainWaves);
  const std::vector<std::string> pieces = play(path, c, clock, 4, pieceWaves);
  ASSERT_FALSE(plain.empty());
  ASSERT_EQ(plain.size(), pieces.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const std::string d = firstDifference(plain[i], pieces[i]);
    ASSERT_EQ(d, "") << "after command " << i << " of " << plain.size();
  }
  EXPECT_GT(pieceWaves, 0) << "the pieces were never used";
  EXPECT_EQ(plainWaves, 0);
}

TEST_P(PlaybackPieces, LeaveWhatThePlainReadingLeaves) {
  const Case& c = GetParam();
  testing::OddFiles dir;
  ASSERT_FALSE(dir.dir().empty());
  const std::string path = dir.file("play.CMM", recording(c.mix));
  platform::testing::ManualClock clock{kJan15th2003};
  clock.setZone(-60);
  playBothWays(path, c, clock);
}

const Case kCases[] = {
    {"AsWritten", {1, 3000, false, false, false, Language::English, 0}, 1000, 4096},
    {"AsWrittenTinyPieces", {2, 1500, false, false, false, Language::English, 0}, 700, 97},
    {"OddLines", {3, 4000, true, false, false, Language::English, 0}, 900, 1500},
    {"OddLinesTinyPieces", {4, 2000, true, false, false, Language::English, 0}, 333, 61},
    {"GraphAndPortLines", {5, 4000, true, true, false, Language::English, 0}, 1200, 2048},
    {"GraphLinesTinyPieces", {6, 2000, false, true, false, Language::English, 0}, 500, 150},
    {"ScreenLine", {7, 3000, true, true, true, Language::English, 0}, 800, 1000},
    {"German", {8, 3000, true, true, false, Language::German, 0}, 1000, 700},
    {"LastLineCutOff", {9, 2500, true, false, false, Language::English, 1}, 1000, 512},
    {"NoLineEndAtTheEnd", {10, 2500, false, false, false, Language::English, 2}, 2499, 512},
    {"OneScreenHoldsItAll", {11, 3000, true, true, false, Language::English, 0}, 100000, 300},
    {"PiecesLargerThanTheFile", {12, 800, true, false, false, Language::English, 0}, 300, 1 << 20},
};

INSTANTIATE_TEST_SUITE_P(Mixes, PlaybackPieces, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A screen that fills just as the file ends: whether "End of File reached" shows depends on
// whether the last line's reading met the end (a line of four entries stops at its line feed, a
// shorter one looks for a next entry).
TEST(PlaybackPiecesEnd, AScreenThatFillsAtTheLastLineMeetsTheEndAsThePlainReadingDoes) {
  for (const int ports : {4, 2}) {
    for (const int64_t pieceBytes : {int64_t{300}, int64_t{5000}}) {
      for (const bool configLines : {false, true}) {
        SCOPED_TRACE(std::to_string(ports) + " ports, pieces of " + std::to_string(pieceBytes) +
                     (configLines ? ", with C lines" : ""));
        std::string text = "U 01/15/03 10:00:00   0   250\n";
        char line[160];
        const int lines = 1999;
        for (int i = 1; i <= lines; ++i) {
          int n = std::snprintf(line, sizeof line, "M 01/15/03 10:%02d:%02d %3d", i / 240 % 60,
                                i / 4 % 60, i % 4 * 250);
          for (int p = 1; p <= ports; ++p)
            n += std::snprintf(line + n, sizeof line - n, " %d %d.%04de+000    V", p, i % 10, i);
          text.append(line, static_cast<std::size_t>(n)).push_back('\n');
          if (configLines && (i % 97 == 0 || (i > lines - 30 && i < lines)))
            text += "C 2 2\n";  // taken one by one
        }
        testing::OddFiles dir;
        const std::string path = dir.file("end.CMM", text);
        platform::testing::ManualClock clock{kJan15th2003};
        playBothWays(
            path,
            Case{"end", {0, 0, false, false, false, Language::English, 0}, lines + 1, pieceBytes},
            clock);
      }
    }
  }
}

// Where a zone changes its offset at half past, the offset kept for an hour depends on the first
// time of that hour read; a piece that starts within such an hour must not decide it afresh.
TEST(PlaybackPiecesZone, AnOffsetChangeWithinTheHourIsKeptAsThePlainReadingKeepsIt) {
  if (std::FILE* f = std::fopen("/usr/share/zoneinfo/Australia/Lord_Howe", "rb")) {
    std::fclose(f);
  } else {
    GTEST_SKIP() << "no zone data for Australia/Lord_Howe";
  }
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "Australia/Lord_Howe", 1);
  tzset();
  // 2023-04-02 02:00 daylight time went back to 01:30; 2023-10-01 02:00 went on to 02:30.
  std::string text =
      "U 04/02/23 00:30:00   0  1000\nC 1 1\n"
      "K 1 1 256 256 0 0 0 0 0 0  1.0000e+000  1.0000e+000  1.0000e+000 V\n";
  char line[128];
  for (const int day : {2, 1}) {
    const int month = day == 2 ? 4 : 10;
    for (int s = 30 * 60; s < 3 * 3600 + 30 * 60; s += 7) {
      std::snprintf(line, sizeof line, "M %02d/%02d/23 %02d:%02d:%02d   0 1 %d.0000e+000    V\n",
                    month, day, s / 3600, s / 60 % 60, s % 60, s % 10);
      text += line;
    }
  }
  testing::OddFiles dir;
  const std::string path = dir.file("zone.CMM", text);
  playBothWays(path, Case{"zone", {0, 0, false, false, false, Language::English, 0}, 900, 331},
               platform::systemClock());
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace vq
