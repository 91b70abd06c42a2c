// velquor-tool stats: the statistics table of a recording's graphs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace {

using vq::testing::ToolRun;

ToolRun stats(std::vector<std::string> args) {
  args.insert(args.begin(), "stats");
  return vq::testing::runTool(args);
}

using Recording = vq::testing::TempRecording;

// Graph 2 divides port 1 by port 2 (missing in the second sample), graph 3 multiplies them with
// port 2 corrected by -0.25, graph 5 is port 2 in degrees Celsius (Windows-1252).
std::string recording(char point) {
  // The degree sign's literal ends before the C, since a hexadecimal escape would otherwise take
  // the C as a further digit.
  std::string text =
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
  // Points occur only in the numbers, so replacing them all leaves dates, times and units as they
  // were.
  for (char& c : text)
    if (c == '.') c = point;
  return text;
}

// Kept apart from the rows so that the German expectation can drop it by its length and put its
// own header in front.
const std::string kHeader =
    "graph unit        count      minimum      maximum         mean    std. dev.         last\n";

// g2 is 1.25 / 2.5 = 0.5 and then -0.002 / 0.5 = -0.004, with a mean of 0.248. g3 starts at 1.25 *
// (2.5 - 0.25) = 2.8125. The reading without port 2 counts for no graph, hence a count of 2. The
// degree sign is one byte in the file and two in the UTF-8 output.
TEST(StatsTool, OneLineAGraphInEitherLanguageWhateverTheFilesSeparator) {
  const std::string english =
      kHeader +
      "g2    ?               2       -0.004          0.5        0.248     0.356382       -0.004\n"
      "g3    W               2      -0.0005       2.8125        1.406      1.98909      -0.0005\n"
      "g5    \xC2\xB0"
      "C              2          0.5          2.5          1.5      1.41421          0.5\n";
  std::string german = english.substr(kHeader.size());
  for (char& c : german)
    if (c == '.') c = ',';
  german =
      "Graph Einh       Anzahl      Minimum      Maximum   Mittelwert    Std.-Abw.      "
      "Letzter\n" +
      german;
  for (const char point : {'.', ','}) {
    Recording file(recording(point));
    SCOPED_TRACE(point);
    const ToolRun en = stats({file.path()});
    EXPECT_EQ(en.status, 0);
    EXPECT_EQ(en.out, english);
    const ToolRun de = stats({file.path(), "--lang", "de"});
    EXPECT_EQ(de.status, 0);
    EXPECT_EQ(de.out, german);
  }
}

// The factor changes from 1 to 10 before the third reading, so the values are 1, 2 and 30 with a
// mean of 11. The deviation divides by n - 1: the root of (100 + 81 + 361) / 2 is 16.4621. The
// unit shown is that of the last definition. Graph 4 is defined after the last reading and gets
// dashes.
TEST(StatsTool, AGraphRedefinedHalfwayCountsEachValueAsItWasFormed) {
  Recording file(
      "K 1 1 256 256 0 0 3 0 0 0  1.0000e+000  1.0000e+000  1.0000e+000 V\n"
      "M 01/15/03 10:00:00   0 1 1.0000e+000    V\n"
      "M 01/15/03 10:00:01   0 1 2.0000e+000    V\n"
      "K 1 1 256 256 0 0 3 0 0 0  1.0000e+001  1.0000e+000  1.0000e+000 mV\n"
      "M 01/15/03 10:00:02   0 1 3.0000e+000    V\n"
      "K 4 1 256 256 0 0 0 0 0 2  1.0000e+000  1.0000e+000  1.0000e+000 A\n");
  const ToolRun run = stats({file.path()});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out,
            kHeader +
                "g1    mV              3            1           30           11      16.4621      "
                "     30\n"
                "g4    A               0            -            -            -            -     "
                "       -\n");
}

TEST(StatsTool, ReportsAFileItCannotOpenAndRefusesBadArguments) {
  const ToolRun missing = stats({"/nonexistent/none.CMM", "--lang", "de"});
  EXPECT_EQ(missing.status, 1);
  // rfind with position 0 tests for a prefix, so the reason after the catalogue text is left open.
  EXPECT_EQ(missing.out.rfind("File nicht vorhanden oder in Benutzung", 0), 0u) << missing.out;
  // In order: no file, two files, an unknown language, and an option that stats does not take.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"a.CMM", "b.CMM"}, {"a.CMM", "--lang", "fr"}, {"a.CMM", "--sep", ";"}}) {
    const ToolRun run = stats(args);
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("usage: velquor-tool stats FILE"), std::string::npos) << run.out;
  }
}

}  // namespace
