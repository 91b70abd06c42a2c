/*
 * Runs the csv command of velquor-tool on small recordings and compares the whole table it prints,
 * byte for byte. The recordings are string constants written to a temporary file, whose path goes
 * to the tool through a helper that adds the command's name. The tests cover computed graph
 * columns, both number languages, time forms and separators. The last one tells the two failures
 * apart: status 1 for a file that cannot be opened, status 2 for refused arguments.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace {

using vq::testing::ToolRun;
using CsvRun = ToolRun;

// The arguments are taken by value because the command's name is inserted in front of the caller's
// list.
CsvRun csv(std::vector<std::string> args) {
  args.insert(args.begin(), "csv");
  return vq::testing::runTool(args);
}

using CsvFile = vq::testing::TempRecording;

// Port 2 is missing in the second sample; graph 3 multiplies port 1 by port 2 corrected by -0.25,
// graph 2 divides port 1 by port 2, which is 0 in the last sample. The second U line starts a
// new series. Graph 5's unit is degrees Celsius in Windows-1252.
const char* kEnglish =
    "U 01/15/03 23:59:59   0  1000\n"
    "C 1 1\n"
    "C 2 4\n"
    "K 2 1 2 256 4 0 0 0 0 1  1.0000e+000  1.0000e+000  1.0000e+000 ?\n"
    "K 3 1 2 256 3 0 0 2 0 3  1.0000e+000  2.5000e-001  1.0000e+000 W\n"
    "K 5 2 256 256 0 0 0 0 0 4  1.0000e+000  1.0000e+000  1.0000e+000 \xB0"
    "C\n"
    "M 01/15/03 23:59:59   5 1 1.2500e+000    V 2 2.5000e+000    A\n"
    "M 01/15/03 24:00:00 995 1 3.0000e+000    V\n"
    "U 01/16/03 00:00:01   7   500\n"
    "M 01/16/03 00:00:01   7 1 -2.0000e-003    V 2 5.0000e-001    A\n";

// The same recording as kEnglish with decimal commas, so both have to give the same values. Change
// the two together.
const char* kGerman =
    "U 01/15/03 23:59:59   0  1000\n"
    "C 1 1\n"
    "C 2 4\n"
    "K 2 1 2 256 4 0 0 0 0 1  1,0000e+000  1,0000e+000  1,0000e+000 ?\n"
    "K 3 1 2 256 3 0 0 2 0 3  1,0000e+000  2,5000e-001  1,0000e+000 W\n"
    "K 5 2 256 256 0 0 0 0 0 4  1,0000e+000  1,0000e+000  1,0000e+000 \xB0"
    "C\n"
    "M 01/15/03 23:59:59   5 1 1,2500e+000    V 2 2,5000e+000    A\n"
    "M 01/15/03 24:00:00 995 1 3,0000e+000    V\n"
    "U 01/16/03 00:00:01   7   500\n"
    "M 01/16/03 00:00:01   7 1 -2,0000e-003    V 2 5,0000e-001    A\n";

TEST(CsvTool, OneRowPerSampleWithSeriesAndEmptyCellsForMissingValues) {
  CsvFile file(kEnglish);
  const CsvRun run = csv({file.path()});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out,
            "time,series,p1,p2,g2 (?),g3 (W),g5 (\xC2\xB0"
            "C)\n"
            "2003-01-15T23:59:59.005,1,1.25,2.5,0.5,2.8125,2.5\n"
            "2003-01-16T00:00:00.995,1,3,,,,\n"
            "2003-01-16T00:00:01.007,2,-0.002,0.5,-0.004,-0.0005,0.5\n");
}

// The comma is taken by the decimals, so the cells are parted by semicolons. The time stamps keep
// their point before the milliseconds.
TEST(CsvTool, GermanRecordingGivesDecimalCommasAndSemicolons) {
  CsvFile file(kGerman);
  const CsvRun run = csv({file.path(), "--lang", "de"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out,
            "time;series;p1;p2;g2 (?);g3 (W);g5 (\xC2\xB0"
            "C)\n"
            "2003-01-15T23:59:59.005;1;1,25;2,5;0,5;2,8125;2,5\n"
            "2003-01-16T00:00:00.995;1;3;;;;\n"
            "2003-01-16T00:00:01.007;2;-0,002;0,5;-0,004;-0,0005;0,5\n");
}

TEST(CsvTool, TimeFormsLineEndsAndByteOrderMarkForSpreadsheets) {
  CsvFile file(
      "U 01/15/03 23:59:59   0  1000\n"
      "M 01/15/03 23:59:59   5 1 1.2500e+000    V\n"
      "M 07/15/03 12:00:00 250 1 2.5000e+000    V\n");
  struct Case {
    std::vector<std::string> options;
    const char* zone;
    const char* out;
  };
  // The epoch case shows the offsets at work: 23:59:59 in January is 22:59:59 UTC, or 1042671599,
  // and 12:00:00 in July is 10:00:00 UTC, or 1058263200. The --bom case expects the three mark
  // bytes once, before the header, and --crlf ends the header line too.
  const Case cases[] = {
      {{},
       "UTC",
       "time,series,p1\n2003-01-15T23:59:59.005,1,1.25\n2003-07-15T12:00:00.250,1,2.5\n"},
      // The offset in force at each stamp: winter and summer time.
      {{"--time", "iso"},
       "Europe/Berlin",
       "time,series,p1\n2003-01-15T23:59:59.005+01:00,1,1.25\n2003-07-15T12:00:00.250+02:00,1,2."
       "5\n"},
      {{"--time=epoch"},
       "Europe/Berlin",
       "time,series,p1\n1042671599.005,1,1.25\n1058263200.250,1,2.5\n"},
      {{"--time", "local", "--crlf", "--bom", "--lang", "de"},
       "UTC",
       "\xEF\xBB\xBFtime;series;p1\r\n2003-01-15T23:59:59.005;1;1,25\r\n"
       "2003-07-15T12:00:00.250;1;2,5\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"csv", file.path()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // TZ is set for the child process alone, so the zone of one case does not reach the next or
    // the test itself.
    const CsvRun run = vq::testing::runTool(args, "2>&1", std::string("TZ=") + c.zone);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, c.out) << c.zone;
  }
  EXPECT_EQ(csv({file.path(), "--time", "utc"}).status, 2);
}

TEST(CsvTool, ChosenSeparatorAndQuotedHeaderCells) {
  // The unit holds the chosen separator, which forces quotes around that header cell. There is no
  // U line, so the series number stays 0.
  CsvFile file(
      "K 1 1 256 256 0 0 0 0 0 1  1.0000e+000  1.0000e+000  1.0000e+000 V;A\n"
      "M 01/15/03 10:00:00   0 1 1.0000e+000    V\n");
  const CsvRun run = csv({file.path(), "--sep", ";"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "time;series;p1;\"g1 (V;A)\"\n2003-01-15T10:00:00.000;0;1;1\n");
}

TEST(CsvTool, ReportsFilesItCannotOpenAndRejectsAmbiguousSeparators) {
  const CsvRun missing = csv({"/nonexistent/none.CMM", "--lang", "de"});
  EXPECT_EQ(missing.status, 1);
  // A find from the end limited to position 0 succeeds only if the text starts with the message.
  EXPECT_EQ(missing.out.rfind("File nicht vorhanden oder in Benutzung", 0), 0u) << missing.out;

  // A separator is refused when it could be read as part of a cell: the comma with German
  // decimals, the point and the digit in numbers, the colon in times. a.CMM is not created, so
  // status 2 also shows that the arguments are judged before the file is opened.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"a.CMM", "--lang", "de", "--sep", ","},
      {"a.CMM", "--sep", "."},
      {"a.CMM", "--sep", ":"},
      {"a.CMM", "--sep", "ab"},
      {"a.CMM", "--sep", "1"},
      {"a.CMM", "b.CMM"},
      {"a.CMM", "--lang"},
  };
  for (const auto& args : bad) {
    const CsvRun run = csv(args);
    EXPECT_EQ(run.status, 2) << run.out;
    // A refused argument is named before the usage.
    EXPECT_NE(run.out.find("usage: velquor-tool csv FILE"), std::string::npos) << run.out;
  }
}

}  // namespace
