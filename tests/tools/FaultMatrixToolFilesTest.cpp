// Fault matrix, the tools' files: play and csv on a path that is not a file, and log with such a
// profile (a FIFO made them wait for a writer for ever), and play and csv on a recording of the
// other language's number locale.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "tests/OddFiles.h"

namespace {

using vq::testing::OddFiles;
using vq::testing::ToolRun;

// `timeout` turns a tool that waits on a FIFO into a failure (status 124) instead of a hang.
ToolRun tool(const std::vector<std::string>& args, const std::string& redirect = "2>&1") {
  return vq::testing::runTool(args, redirect, "TZ=UTC timeout 10");
}

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

const char* const kEnglish =
    "U 01/15/03 10:00:00   0  1000\n"
    "C 1 1\n"
    "K 1 1 256 256 0 0 3 0 0 0  2.0000e+000  1.0000e+000  1.0000e+000 V\n"
    "M 01/15/03 10:00:01  45 1 1.4050e+000    V\n";
const char* const kGerman =
    "U 01/15/03 10:00:00   0  1000\n"
    "C 1 1\n"
    "K 1 1 256 256 0 0 3 0 0 0  2,0000e+000  1,0000e+000  1,0000e+000 V\n"
    "M 01/15/03 10:00:01  45 1 1,4050e+000    V\n";

TEST(ToolsOnAPathThatIsNoFile, PlayAndCsvRefuseAFifoAtOnceAndNameIt) {
  OddFiles odd;
  const std::string fifo = odd.fifo();
  ASSERT_FALSE(fifo.empty());
  struct Row {
    std::vector<std::string> args;
    std::string out;
  };
  const Row rows[] = {
      {{"play", fifo}, fifo + ": not a regular file but a named pipe (FIFO)\n"},
      {{"play", fifo, "--lang", "de"},
       fifo + ": keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO)\n"},
      {{"csv", fifo}, fifo + ": not a regular file but a named pipe (FIFO)\n"},
      {{"csv", odd.folder()}, odd.path("folder") + ": not a regular file but a folder\n"},
  };
  for (const Row& row : rows) {
    const ToolRun run = tool(row.args);
    EXPECT_EQ(run.status, 1) << row.args[0] << " " << row.args[1] << " (124: it waited)";
    EXPECT_EQ(run.out, row.out);
  }
}

TEST(ToolsOnAPathThatIsNoFile, LogRefusesAFifoAsItsProfileAtOnce) {
  OddFiles odd;
  const std::string fifo = odd.fifo();
  ASSERT_FALSE(fifo.empty());
  const ToolRun run = tool({"log", "--profile", fifo, "--samples", "1"});
  EXPECT_EQ(run.status, 2) << "(124: it waited)";
  if (run.out.find("built without Qt") != std::string::npos) {
    GTEST_SKIP() << "this velquor-tool reads no profile files at all";
  }
  EXPECT_EQ(run.out,
            "velquor-tool log: " + fifo + ": not a regular file but a named pipe (FIFO)\n");
}

// A FIFO as the password or CA file held the start until something wrote into it.
TEST(ToolsOnAPathThatIsNoFile, LogAndWatchRefuseAFifoAsPasswordOrCaFileAtOnce) {
  OddFiles odd;
  const std::string fifo = odd.fifo();
  ASSERT_FALSE(fifo.empty());
  const std::vector<std::string> rows[] = {
      {"log", "--mqtt", "mqtt://bench@127.0.0.1:1", "--mqtt-password-file", fifo},
      {"log", "--mqtt", "mqtts://127.0.0.1:1", "--mqtt-cafile", fifo},
      {"watch", "mqtt://bench@127.0.0.1:1", "--mqtt-password-file", fifo},
      {"watch", "mqtts://127.0.0.1:1", "--mqtt-cafile", fifo},
  };
  for (const std::vector<std::string>& args : rows) {
    const ToolRun run = tool(args);
    EXPECT_EQ(run.status, 2) << args[0] << " " << args[3] << " (124: it waited)";
    EXPECT_NE(run.out.find(fifo + " is not a regular file but a named pipe (FIFO)"),
              std::string::npos)
        << run.out;
  }
}

TEST(ToolsOnARecordingOfTheOtherLanguage, WithoutLangTheFilesOwnSeparatorIsRead) {
  OddFiles odd;
  const std::string de = odd.file("de.CMM", kGerman);
  const std::string en = odd.file("en.CMM", kEnglish);

  // The output stays English without --lang; the values are the file's, not cut at the comma.
  const ToolRun csv = tool({"csv", de}, "2>/dev/null");
  ASSERT_EQ(csv.status, 0) << csv.out;
  EXPECT_EQ(csv.out, "time,series,p1,g1 (V)\n2003-01-15T10:00:01.045,1,1.405,2.81\n");

  const ToolRun playGerman = tool({"play", de}, "2>/dev/null");
  const ToolRun playEnglish = tool({"play", en}, "2>/dev/null");
  ASSERT_EQ(playGerman.status, 0) << playGerman.out;
  EXPECT_NE(playGerman.out.find("p1=1.405 g1=2.81"), std::string::npos) << playGerman.out;
  EXPECT_EQ(playGerman.out, playEnglish.out);
}

TEST(ToolsOnARecordingOfTheOtherLanguage, AGivenLangThatDoesNotMatchIsWarnedOnStderr) {
  OddFiles odd;
  const std::string de = odd.file("de.CMM", kGerman);
  const std::string en = odd.file("en.CMM", kEnglish);
  const std::string errors = odd.path("stderr");
  struct Row {
    std::vector<std::string> args;
    std::string out;      // stdout exactly, or a part of it for play
    std::string warning;  // stderr; "" when the language matches
  };
  const Row rows[] = {
      {{"csv", de, "--input-lang", "en"},
       "time,series,p1,g1 (V)\n2003-01-15T10:00:01.045,1,1,2\n",
       "velquor-tool: " + de +
           " has numbers with a decimal comma (German) but is read with --input-lang en: the "
           "values are cut at the comma. Without --input-lang the file's own separator is used.\n"},
      {{"csv", en, "--input-lang", "de"},
       "time,series,p1,g1 (V)\n2003-01-15T10:00:01.045,1,1,2\n",
       "velquor-tool: " + en +
           " hat Zahlen mit Dezimalpunkt (englisch), wird aber mit --input-lang de gelesen: die "
           "Werte werden am Punkt abgeschnitten. Ohne --input-lang gilt das Trennzeichen der "
           "Datei.\n"},
      // --lang is the output's language alone: an English file becomes a German table.
      {{"csv", en, "--lang", "de"},
       "time;series;p1;g1 (V)\n2003-01-15T10:00:01.045;1;1,405;2,81\n",
       ""},
      {{"csv", de, "--lang", "de"},
       "time;series;p1;g1 (V)\n2003-01-15T10:00:01.045;1;1,405;2,81\n",
       ""},
      {{"play", de, "--lang", "en"}, "p1=1 g1=2\n", "velquor-tool: " + de + " has numbers"},
      {{"play", en, "--lang", "en"}, "p1=1.405 g1=2.81\n", ""},
  };
  for (const Row& row : rows) {
    const ToolRun run = tool(row.args, "2>" + vq::testing::shellQuote(errors));
    const std::string what =
        row.args[0] + " " + row.args[1] + " " + row.args[2] + " " + row.args[3];
    ASSERT_EQ(run.status, 0) << what << "\n" << run.out;
    if (row.args[0] == "csv")
      EXPECT_EQ(run.out, row.out) << what;
    else
      EXPECT_NE(run.out.find(row.out), std::string::npos) << what << "\n" << run.out;
    const std::string warned = contentOf(errors);
    if (row.warning.empty())
      EXPECT_EQ(warned, "") << what;
    else
      EXPECT_EQ(warned.rfind(row.warning, 0), 0u) << what << "\n" << warned;
  }
}

}  // namespace

// A garbled profile gave log a first start without a word; the tool never writes the profile,
// so the file stays as it was.
TEST(LogOnAGarbledProfile, SaysSoInItsLanguageAndLeavesTheFileAsItIs) {
  OddFiles odd;
  const std::string garbage = "\x01\x02garbage\xff\n[[[\n=x\nfoo\n";
  const std::string file = odd.file("garbled.ini", garbage);
  struct Row {
    const char* lang;
    std::string said;
  };
  const Row rows[] = {
      {"en", "velquor-tool log: settings garbled, not read: " + file +
                 "; this run takes the settings of a first start, the file is left as it is\n"},
      {"de", "velquor-tool log: Einstellungen verstümmelt, nicht gelesen: " + file +
                 "; dieser Lauf nimmt die Werte eines ersten Starts, die Datei bleibt "
                 "unverändert\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lang);
    const ToolRun run = tool({"log", "--profile", file, "--lang", row.lang, "--port",
                              "1=/nonexistent/meter", "--meter", "1=metrix35", "--samples", "1"},
                             "2>&1 >/dev/null");
    if (run.out.find("built without Qt") != std::string::npos) {
      GTEST_SKIP() << "this velquor-tool reads no profile files at all";
    }
    EXPECT_EQ(run.status, 1);  // the meter is not there
    EXPECT_EQ(run.out.rfind(row.said, 0), 0u) << run.out;
    EXPECT_EQ(contentOf(file), garbage);
  }
}

// A recording that is still being written: its writer holds the file's lock and has written half
// a line. csv, play and stats refused it ("Resource temporarily unavailable"); they read it up to
// its last whole line, and the writer's file is left as it is.
TEST(ToolsOnALiveRecording, ReadItUpToItsLastWholeLine) {
  OddFiles odd;
  const std::string live = std::string(kEnglish) + "M 01/15/03 10:00:02  45 1 1.40";
  const std::string file = odd.file("live.CMM", live);
  const int writer = ::open(file.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);

  const ToolRun csv = tool({"csv", file});
  EXPECT_EQ(csv.status, 0) << csv.out;
  EXPECT_EQ(csv.out, "time,series,p1,g1 (V)\n2003-01-15T10:00:01.045,1,1.405,2.81\n");
  const ToolRun play = tool({"play", file});
  EXPECT_EQ(play.status, 0) << play.out;
  EXPECT_NE(play.out.find("p1=1.405 g1=2.81"), std::string::npos) << play.out;
  EXPECT_EQ(play.out.find("10:00:02"), std::string::npos) << play.out;
  const ToolRun stats = tool({"stats", file});
  EXPECT_EQ(stats.status, 0) << stats.out;
  // The writer still holds its lock and goes on.
  EXPECT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(::write(writer, "0e+000    V\n", 12), 12);
  ::close(writer);
  EXPECT_EQ(contentOf(file), live + "0e+000    V\n");
}

// A NUL byte inside a value was read as the number before it (9 for 9<NUL>5000e-001): the line
// is damaged, and read as any line whose value is no number (its time without a value), the
// lines around it as ever.
TEST(ToolsOnADamagedRecording, ANulInsideAValueSkipsThatLine) {
  OddFiles odd;
  const std::string damaged = std::string(kEnglish) +
                              std::string(
                                  "M 01/15/03 10:00:02  45 1 9\0"
                                  "5000e-001    V\n",
                                  43) +
                              "M 01/15/03 10:00:03  45 1 1.5000e+000    V\n";
  const std::string file = odd.file("nul.CMM", damaged);
  const ToolRun csv = tool({"csv", file}, "2>/dev/null");
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out,
            "time,series,p1,g1 (V)\n2003-01-15T10:00:01.045,1,1.405,2.81\n"
            "2003-01-15T10:00:02.045,1,,\n2003-01-15T10:00:03.045,1,1.5,3\n");
  const ToolRun play = tool({"play", file}, "2>/dev/null");
  EXPECT_EQ(play.status, 0);
  EXPECT_NE(play.out.find("p1=1.5 g1=3"), std::string::npos) << play.out;
  EXPECT_NE(play.out.find("M 1042624802 45\n"), std::string::npos) << play.out;
  EXPECT_EQ(play.out.find("p1=9"), std::string::npos) << play.out;
}

// A file with both decimal separators was read with the first one without a word: the numbers
// with the other one are cut there as before, and stderr says so, in the output's language.
TEST(ToolsOnARecordingWithBothSeparators, SayHowManyNumbersWereCut) {
  OddFiles odd;
  const std::string file =
      odd.file("both.CMM", std::string(kEnglish) + "M 01/15/03 10:00:02  45 1 1,5000e+000    V\n");
  const std::string errors = odd.path("stderr");
  const std::string english = "velquor-tool: " + file +
                              " has numbers with both decimal separators; read with the point, "
                              "1 numbers with a comma were cut there.\n";
  struct Row {
    std::vector<std::string> args;
    std::string said;
  };
  const Row rows[] = {
      {{"csv", file}, english},
      {{"csv", file, "--lang", "de"},
       "velquor-tool: " + file +
           " hat Zahlen mit beiden Dezimaltrennzeichen; gelesen mit dem Punkt, 1 Zahlen mit Komma "
           "wurden dort abgeschnitten.\n"},
      {{"play", file}, english},
      {{"stats", file}, english},
      {{"csv", file, "--input-lang", "en"}, ""},  // asked for: the file's separator is not
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + (row.args.size() > 2 ? row.args[2] : ""));
    const ToolRun run = tool(row.args, "2>" + vq::testing::shellQuote(errors));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(contentOf(errors), row.said);
  }
  const ToolRun csv = tool({"csv", file}, "2>/dev/null");
  EXPECT_NE(csv.out.find("2003-01-15T10:00:02.045,1,1,2\n"), std::string::npos) << csv.out;
}
