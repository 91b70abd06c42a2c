/*
 * Runs velquor-tool's format command with whole command lines and checks exit status and standard
 * output, first for accepted arguments, then for refused ones.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace {

using Result = vq::testing::ToolRun;

// Runs velquor-tool with the arguments, separated by blanks; stderr is discarded.
Result runTool(const std::string& args) {
  std::vector<std::string> words;
  std::size_t from = 0;
  while (from < args.size()) {
    const std::size_t blank = args.find(' ', from);
    const std::size_t to = blank == std::string::npos ? args.size() : blank;
    // Blanks in a row or at the ends add no empty word, so a case here cannot pass an empty
    // argument or one holding a blank.
    if (to > from) words.push_back(args.substr(from, to - from));
    // After the last word this is size + 1, which ends the loop: "format 1.0" gives 7, then 11
    // against a size of 10.
    from = to + 1;
  }
  return vq::testing::runTool(words, "2>/dev/null");
}

TEST(FormatTool, PrintsTheValueTextBetweenBars) {
  struct Case {
    const char* args;
    const char* out;
  };
  // The third argument sets the resolution: 0.004 shows two decimals at 2000 and three at 20000.
  // With de the decimal sign is a comma, and 9.99 rounds up to 10,0.
  const Case cases[] = {
      {"format 0.004 2000 V", "|   4.00 mV |\n"},
      {"format 0.004 20000 V", "|   4.000 mV |\n"},
      {"format -0.02 2000 V --lang en", "| -0.0200 V |\n"},
      {"format 1e-20 2000 V", "| 0.0100 aV |\n"},
      {"format 9.99 2000 V --lang de", "|   10,0 V |\n"},
      {"format --lang de 2200 2000 OHM", "|   2,20 KOHM |\n"},
  };
  for (const Case& c : cases) {
    const Result r = runTool(c.args);
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
}

TEST(FormatTool, BadArgumentsExitWithStatusTwo) {
  const char* cases[] = {
      "format",
      "format 1.0 2000",
      "format 1.0 2000 V extra",
      "format 1,5 2000 V",  // the value is always written with a point
      "format abc 2000 V",
      "format 1.0 20x0 V",
      "format 1.0 99999999999 V",
      "format 1.0 2000 VOLT",  // a unit text holds at most three bytes
      "format 1.0 2000 V --lang fr",
      "format 1.0 2000 V --lang",
      "format 1.0 2000 V --lang de --lang en",
  };
  for (const char* args : cases) {
    const Result r = runTool(args);
    EXPECT_EQ(r.status, 2) << args;
    // A refused call must leave standard output empty; its error text is not checked, as runTool
    // drops stderr.
    EXPECT_EQ(r.out, "") << args;
  }
}

}  // namespace
