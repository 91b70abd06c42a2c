// csv and play read a long file on several threads; their output must be that of one thread,
// byte for byte, on recordings long enough to be read in pieces, with graph, series, screen and
// malformed lines falling anywhere, in both languages.

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "tests/OddFiles.h"

namespace {

using vq::testing::runTool;

struct Recording {
  const char* name;
  uint32_t seed;
  bool german;
  int screenLines;  // one in so many lines is a screen line (0: none), some of them cut short
};

// About 6 MB of four-meter lines with the odd lines the seed chooses.
std::string recording(const Recording& r) {
  std::mt19937 random(r.seed);
  const char sep = r.german ? ',' : '.';
  std::string text = "U 01/15/03 10:00:00   0   250\nC 1 1\nC 2 2\n";
  char line[256];
  std::snprintf(line, sizeof line,
                "K 1 1 256 256 0 0 0 0 0 0  1%c0000e+000  1%c0000e+000  1%c0000e+000 V\n"
                "K 2 1 2 256 3 0 0 0 0 1  1%c0000e+000  1%c0000e+000  1%c0000e+000 W\n",
                sep, sep, sep, sep, sep, sep);
  text += line;
  for (int i = 1; text.size() < 6000000; ++i) {
    const int s = 36000 + i / 4;
    int n = std::snprintf(line, sizeof line, "M 01/%02d/03 %02d:%02d:%02d %3d", 15 + s / 86400,
                          s / 3600 % 24, s / 60 % 60, s % 60, i % 4 * 250);
    const int ports = i % 17 == 0 ? 2 : 4;
    for (int p = 1; p <= ports; ++p) {
      n += std::snprintf(line + n, sizeof line - n, " %d %s%d%c%04de%c%03d %4s", p,
                         random() % 2 ? "-" : "", static_cast<int>(random() % 10), sep,
                         static_cast<int>(random() % 10000), random() % 2 ? '+' : '-',
                         static_cast<int>(random() % 12), p == 2 ? "KOHM" : "V");
    }
    text.append(line, static_cast<std::size_t>(n)).push_back('\n');
    switch (random() % 500) {
      case 0:
        std::snprintf(line, sizeof line,
                      "K %d 1 2 256 %d 0 0 0 0 2  2%c0000e+000  1%c0000e+000  1%c0000e+000 A\n",
                      static_cast<int>(random() % 4) + 1, static_cast<int>(random() % 5), sep, sep,
                      sep);
        text += line;
        break;
      case 1:
        text += "U 01/15/03 12:00:00   0  1000\n";
        break;
      case 2:
        text += "garbage\r\n";
        break;
      case 3:
        text += "M 01/15/03 10:00:00\n";  // no entries: the next letter is pushed back
        break;
      default:
        break;
    }
    if (r.screenLines > 0 && i % r.screenLines == 0) {
      text += "Z ";
      // Some are cut short: the screen then takes the lines after it as its digits.
      const int digits = i % (2 * r.screenLines) == 0 ? 40 : 2048;
      for (int d = 0; d < digits; ++d) text += "0123456789abcdef"[random() % 16];
      text += "\n";
    }
  }
  return text;
}

class Threads : public ::testing::TestWithParam<Recording> {};

TEST_P(Threads, CsvAndPlayPrintWhatOneThreadPrints) {
  const Recording& r = GetParam();
  vq::testing::OddFiles dir;
  ASSERT_FALSE(dir.dir().empty());
  const std::string path = dir.file("long.CMM", recording(r));
  const std::string lang = r.german ? "de" : "en";
  const std::vector<std::vector<std::string>> commands = {
      {"csv", path, "--lang", lang},
      {"play", path, "--lang", lang, "--capacity", "40000", "--screens", "4", "--back", "2"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> one = command, four = command;
    one.insert(one.end(), {"--threads", "1"});
    four.insert(four.end(), {"--threads", "4"});
    const vq::testing::ToolRun plain = runTool(one, "2>/dev/null");
    const vq::testing::ToolRun threaded = runTool(four, "2>/dev/null");
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(threaded.status, 0);
    ASSERT_GT(plain.out.size(),
              command[0] == "csv" ? 1000000u : 1000u);  // a screen line ends a screen
    if (plain.out != threaded.out) {
      std::size_t at = 0;
      while (at < plain.out.size() && at < threaded.out.size() && plain.out[at] == threaded.out[at])
        ++at;
      const std::size_t from =
          plain.out.rfind('\n', at) == std::string::npos ? 0 : plain.out.rfind('\n', at) + 1;
      FAIL() << "first difference at byte " << at
             << ":\none thread:   " << plain.out.substr(from, 160)
             << "\nfour threads: " << threaded.out.substr(from, 160);
    }
  }
}

const Recording kRecordings[] = {
    {"English", 1, false, 0},
    {"German", 2, true, 0},
    {"ScreenLines", 3, false, 20},
};

INSTANTIATE_TEST_SUITE_P(Recordings, Threads, ::testing::ValuesIn(kRecordings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThreadsOption, OutsideOneToSixteenIsRefused) {
  for (const char* bad : {"0", "17", "-1", "x", ""}) {
    for (const char* command : {"csv", "play"}) {
      const vq::testing::ToolRun run = runTool({command, "/nonexistent.CMM", "--threads", bad});
      EXPECT_EQ(run.status, 2) << command << " --threads '" << bad << "': " << run.out;
    }
  }
}

}  // namespace
