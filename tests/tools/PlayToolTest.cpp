/*
 * Runs velquor-tool play as a separate process and compares its screens, messages and exit
 * statuses with fixed expectations. A test typically writes a recording into a temporary directory
 * through Fixtures, passes its path and options to play(), and checks the returned status and
 * output, cut up by linesOf() where single lines matter. The recordings are built in the code, so
 * the expected values can be worked out from their lines. Fixtures has to outlive the run, because
 * its destructor deletes the recordings. The time-form test calls runTool itself, since it needs
 * another time zone than play() sets.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace {

using PlayRun = vq::testing::ToolRun;

// Runs velquor-tool in UTC, so that recorded local times are the printed seconds.
PlayRun play(std::vector<std::string> args) {
  // The subcommand goes in front of the caller's arguments. Error output is merged into run.out,
  // so the tests of refusals find the message there.
  args.insert(args.begin(), "play");
  return vq::testing::runTool(args, "2>&1", "TZ=UTC");
}

class Fixtures {
 public:
  Fixtures() {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/velquor-play-XXXXXX";
    if (mkdtemp(dir)) dir_ = dir;
  }
  ~Fixtures() {
    // rmdir removes only an empty directory, so the files noted by write() have to go first.
    for (const std::string& f : files_) std::remove(f.c_str());
    rmdir(dir_.c_str());
  }
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = dir_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the tool finds the whole
    // content when it opens the path.
    std::ofstream(path, std::ios::binary) << content;
    files_.push_back(path);
    return path;
  }

 private:
  std::string dir_;
  std::vector<std::string> files_;
};

// The newline that ends the text adds no empty last line, so the size is the number of printed
// lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Seconds of 2003-01-15 10:00:00 UTC.
constexpr long kBase = 1042624800;

// The U and M lines make five records; the C and K lines are not counted. Graph 1 follows port 1
// and graph 3 multiplies ports 1 and 2, so the second reading, which has no port 2, yields no g3.
const std::string kShortEnglish =
    "U 01/15/03 10:00:00   0  1000\n"
    "C 1 1\n"
    "C 2 4\n"
    "K 1 1 256 256 0 0 0 0 0 0  1.0000e+000  1.0000e+000  1.0000e+000 V\n"
    "K 3 1 2 256 3 0 0 0 0 3  1.0000e+000  1.0000e+000  1.0000e+000 W\n"
    "M 01/15/03 10:00:01  45 1 1.2340e+000    V 2 2.0000e-003    A\n"
    "M 01/15/03 10:00:02 145 1 1.5000e+000    V\n"
    "U 01/15/03 10:00:03 500   500\n"
    "M 01/15/03 10:00:03 500 1 -1.0000e+000    V 2 5.0000e-001    A\n";

// Finds each number by its exponent and turns its decimal point into a comma. It relies on four
// decimals and an exponent starting with 0: in 1.2340e+000 the e is at index 6 and the point at 6
// - 5 = 1.
std::string german(std::string text) {
  for (std::size_t at; (at = text.find("e+0")) != std::string::npos ||
                       (at = text.find("e-0")) != std::string::npos;) {
    // Without the mark, find would return the same exponent again and the loop would not end.
    text[at] = 'E';  // mark as done
    text[at - 5] = ',';
  }
  // This lowers any capital E, so the text passed in must not contain one of its own.
  for (char& c : text) {
    if (c == 'E') c = 'e';
  }
  return text;
}

TEST(PlayTool, PrintsEveryLoadWithTheRingOldestFirst) {
  Fixtures fx;
  const std::string file = fx.write("short.CMM", kShortEnglish);
  const PlayRun run = play({file, "--capacity", "20", "--screens", "1"});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string b = std::to_string(kBase);
  // g3 is 1.234 * 0.002 = 0.002468 in the first reading and -1 * 0.5 = -0.5 in the last.
  EXPECT_EQ(run.out,
            "screen=0 count=5 position=5 moreToRead=0 canGoBack=0 status=\"End of File reached\"\n"
            "U " +
                b +
                " 0 1000\n"
                "M " +
                std::to_string(kBase + 1) +
                " 45 p1=1.234 p2=0.002 g1=1.234 g3=0.002468\n"
                "M " +
                std::to_string(kBase + 2) +
                " 145 p1=1.5 g1=1.5\n"
                "U " +
                std::to_string(kBase + 3) +
                " 500 500\n"
                "M " +
                std::to_string(kBase + 3) + " 500 p1=-1 p2=0.5 g1=-1 g3=-0.5\n");
}

TEST(PlayTool, GermanRecordingUnderGermanPrintsWhatTheEnglishOneDoesUnderEnglish) {
  Fixtures fx;
  const std::string de = german(kShortEnglish);
  // Makes sure the conversion took place; otherwise both runs would read the same file.
  ASSERT_NE(de.find("1,2340e+000"), std::string::npos);
  const PlayRun english = play({fx.write("en.CMM", kShortEnglish), "--capacity", "20"});
  const PlayRun germanRun = play({fx.write("de.CMM", de), "--capacity", "20", "--lang", "de"});
  ASSERT_EQ(germanRun.status, 0);
  const std::vector<std::string> a = linesOf(english.out), g = linesOf(germanRun.out);
  ASSERT_EQ(a.size(), g.size());
  EXPECT_EQ(g[0],
            "screen=0 count=5 position=5 moreToRead=0 canGoBack=0 status=\"Fileende erreicht\"");
  for (std::size_t i = 1; i < a.size(); ++i) EXPECT_EQ(g[i], a[i]);
}

// One marker and 49 readings make 50 records, so screens of 20 slots hold 20, 20 and 10. A full
// ring has its position back at 0, while the last screen stops at 10.
TEST(PlayTool, PagesForwardThenBackOverScreensOfTwentySlots) {
  Fixtures fx;
  std::string content = "U 01/15/03 10:00:00   0  1000\n";
  for (int i = 1; i <= 49; ++i) {
    char line[96];
    // i % 10 keeps the value to one digit before the point, so the lines stay equally long.
    std::snprintf(line, sizeof line, "M 01/15/03 10:00:%02d   0 1 %d.0000e+000    V\n", i, i % 10);
    content += line;
  }
  const PlayRun run =
      play({fx.write("long.CMM", content), "--capacity", "20", "--screens", "3", "--back", "3"});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> lines = linesOf(run.out);
  std::vector<std::string> headers, firsts;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("screen=", 0) != 0) continue;
    headers.push_back(lines[i]);
    // Twelve characters are the record letter, a space and the ten digits of the epoch seconds.
    firsts.push_back(i + 1 < lines.size() ? lines[i + 1].substr(0, 12) : "");
  }
  const std::vector<std::string> expected = {
      "screen=1 count=20 position=0 moreToRead=1 canGoBack=0 status=\"\"",
      "screen=2 count=20 position=0 moreToRead=1 canGoBack=1 status=\"\"",
      "screen=2 count=10 position=10 moreToRead=0 canGoBack=1 status=\"End of File reached\"",
      "screen=2 count=20 position=0 moreToRead=1 canGoBack=1 status=\"\"",
      "screen=1 count=20 position=0 moreToRead=1 canGoBack=0 status=\"Start of File reached\"",
      "screen=1 count=20 position=0 moreToRead=1 canGoBack=0 status=\"Start of File reached\""};
  EXPECT_EQ(headers, expected);
  // Screen 1 holds the marker and lines 1..19; screen 2 starts at line 20, screen 3 at line 40.
  const std::vector<std::string> starts = {
      "U " + std::to_string(kBase),      "M " + std::to_string(kBase + 20),
      "M " + std::to_string(kBase + 40), "M " + std::to_string(kBase + 20),
      "U " + std::to_string(kBase),      "U " + std::to_string(kBase)};
  EXPECT_EQ(firsts, starts);
}

TEST(PlayTool, GraphicsScreenPrintsItsImageInHex) {
  Fixtures fx;
  std::string z = "Z ";
  std::string hex;
  for (int b = 0; b < 1024; ++b) {
    char two[4];
    // The file pads with a space and the expected output with a zero: byte 1 has the value 3,
    // written as " 3" and printed as "03".
    std::snprintf(two, sizeof two, "%2x", (b * 3) & 0xFF);
    z += two;
    std::snprintf(two, sizeof two, "%02x", (b * 3) & 0xFF);
    hex += two;
  }
  const PlayRun run = play({fx.write("gdm.CMM", z + "\n")});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out,
            "screen=1 count=0 position=0 moreToRead=1 canGoBack=0 status=\"Screen No : 1\"\nZ " +
                hex + "\n");
}

TEST(PlayTool, GarbageFilePlaysToItsEndWithoutFailing) {
  Fixtures fx;
  std::string junk;
  // A formula instead of a random source gives the same junk in each run, so a failure can be
  // repeated.
  for (int i = 0; i < 30000; ++i) junk.push_back(static_cast<char>((i * 7919 + i / 13) & 0xFF));
  const PlayRun run = play({fx.write("junk.CMM", junk), "--screens", "20"});
  ASSERT_EQ(run.status, 0) << run.out.substr(0, 300);
  EXPECT_NE(run.out.find("status=\"End of File reached\""), std::string::npos);
}

// The catalogue's text and the reason: a name too long for the system gave no reason at all.
TEST(PlayTool, AFileThatCannotBeOpenedExitsOneWithTheCatalogueTextAndTheReason) {
  EXPECT_EQ(play({"/nonexistent/none.CMM"}).out,
            "No file or file in use: No such file or directory\n");
  const PlayRun run = play({"/nonexistent/none.CMM", "--lang", "de"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "File nicht vorhanden oder in Benutzung: No such file or directory\n");
  // 300 letters exceed the usual limit of 255 bytes for a file name, so opening fails for another
  // reason than a missing file.
  const std::string tooLong = "/tmp/" + std::string(300, 'a') + ".CMM";
  const PlayRun longName = play({tooLong});
  EXPECT_EQ(longName.status, 1);
  EXPECT_EQ(longName.out, "No file or file in use: File name too long\n");
}

TEST(PlayTool, BadArgumentsExitTwoWithTheUsage) {
  // Both capacities lie outside the accepted range, 10 below it and 1000001 above it. Status 2
  // instead of 1 tells a refused argument from a file that cannot be opened.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"a.CMM", "b.CMM"},
      {"a.CMM", "--capacity"},
      {"a.CMM", "--capacity", "10"},
      {"a.CMM", "--capacity", "1000001"},
      {"a.CMM", "--screens", "0"},
      {"a.CMM", "--back", "-1"},
      {"a.CMM", "--lang", "fr"},
      {"a.CMM", "--speed"},
  };
  for (const auto& args : bad) {
    const PlayRun run = play(args);
    EXPECT_EQ(run.status, 2) << run.out;
    // A refused argument is named before the usage.
    EXPECT_NE(run.out.find("usage: velquor-tool play FILE"), std::string::npos) << run.out;
  }
}

}  // namespace

namespace {

// The time forms of csv: a row's time as local time, with its UTC offset, or as epoch seconds.
TEST(PlayTool, RowsTakeTheTimeFormsOfCsv) {
  Fixtures fx;
  // 12:00:00 in July is Berlin summer time, two hours ahead of UTC, so the reading lies at
  // 10:00:00 UTC, which is 1058263200.
  const std::string file = fx.write("times.CMM",
                                    "U 07/15/03 12:00:00   0  1000\n"
                                    "C 1 1\n"
                                    "M 07/15/03 12:00:00 250 1 2.5000e+000    V\n");
  struct Case {
    const char* form;
    const char* row;
  };
  const Case cases[] = {
      {"", "M 1058263200 250 p1=2.5"},
      {"local", "M 2003-07-15T12:00:00.250 p1=2.5"},
      {"iso", "M 2003-07-15T12:00:00.250+02:00 p1=2.5"},
      {"epoch", "M 1058263200.250 p1=2.5"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"play", file};
    // An empty form leaves --time out and so tests the default row, with seconds and milliseconds
    // in separate columns.
    if (*c.form != '\0') args.insert(args.end(), {"--time", c.form});
    const PlayRun run = vq::testing::runTool(args, "2>&1", "TZ=Europe/Berlin");
    EXPECT_EQ(run.status, 0) << run.out;
    // The added newline pins the end of the row, so further columns after p1 would fail the test.
    EXPECT_NE(run.out.find(std::string(c.row) + "\n"), std::string::npos) << c.form << "\n"
                                                                          << run.out;
  }
}

}  // namespace
