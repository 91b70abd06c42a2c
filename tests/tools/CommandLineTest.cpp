// The GNU forms of the command lines (--opt=value, --opt value, abbreviations, "--", "-" for
// standard input, -V) and the reasons of refused lines: every exit with status 2 names on stderr
// what was wrong, with nothing on standard output.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramPaths.h"
#include "ToolRun.h"

namespace vq::testing {
namespace {

// Standard output alone, or standard error alone.
ToolRun out(const std::vector<std::string>& args, const std::string& prefix = "") {
  // The prefix goes in front of the command in the shell line, so it can be a redirection of
  // standard input as well as a variable setting.
  return runTool(args, "2>/dev/null", prefix);
}
// The order of the redirections matters: standard error is first pointed at the captured stream,
// then standard output is dropped. The other way round both would go to /dev/null.
ToolRun err(const std::vector<std::string>& args) { return runTool(args, "2>&1 >/dev/null"); }

// The stdin test looks for the first value, 1.1545e+000, as "1.1545" in the output, so a change
// here has to be made there too.
const char* kRecording =
    "U 01/15/03 23:59:59   0  1000\n"
    "C 1 1\n"
    "K 1 1 256 256 0 0 0 0 0 1  1.0000e+000  1.0000e+000  1.0000e+000 V\n"
    "M 01/15/03 23:59:59   5 1 1.1545e+000    V\n"
    "M 01/15/03 23:59:59 505 1 -2.5000e-001    V\n";

// The process id keeps test processes that run at the same time apart; within one process each
// caller needs its own name. The unnamed stream is closed at the end of its statement, so the file
// is complete when the path is returned. The caller removes it.
std::string writeRecording(const std::string& name) {
  const std::string path = ::testing::TempDir() + "/" + std::to_string(getpid()) + "-" + name;
  std::ofstream(path, std::ios::binary) << kRecording;
  return path;
}

TEST(CommandLine, TheGnuFormsGiveTheSameOutput) {
  struct Case {
    std::vector<std::string> plain, gnu;
  };
  const std::string file = writeRecording("forms.CMM");
  // Each pair holds the same request in two spellings. "--la" stands for --lang, and "--" ends the
  // options, so that -0.02 after it is a value. The plain form of that case passes -0.02 without
  // "--" and has to work as well.
  const Case cases[] = {
      {{"format", "9.99", "2000", "V", "--lang", "de"},
       {"format", "--lang=de", "9.99", "2000", "V"}},
      {{"format", "9.99", "2000", "V", "--lang", "de"},
       {"format", "--la", "de", "9.99", "2000", "V"}},
      {{"format", "-0.02", "2000", "V"}, {"format", "--", "-0.02", "2000", "V"}},
      {{"decode", "1", "DC 1.234  V\\r", "--count-range", "4000"},
       {"decode", "--count-range=4000", "1", "DC 1.234  V\\r"}},
      {{"csv", file, "--sep", ";"}, {"csv", "--sep=;", "--", file}},
      {{"play", file, "--capacity", "20"}, {"play", "--capacity=20", file}},
  };
  for (const Case& c : cases) {
    const ToolRun a = out(c.plain);
    const ToolRun b = out(c.gnu);
    EXPECT_EQ(a.status, 0) << c.plain[0];
    EXPECT_EQ(b.status, 0) << c.gnu[0] << " " << c.gnu[1];
    // Without this, two runs that both print nothing would count as equal.
    EXPECT_NE(a.out, "");
    EXPECT_EQ(a.out, b.out) << c.gnu[0] << " " << c.gnu[1];
  }
  std::remove(file.c_str());
}

TEST(CommandLine, ADashReadsTheRecordingFromStandardInput) {
  const std::string file = writeRecording("stdin.CMM");
  for (const char* command : {"csv", "play"}) {
    const ToolRun named = out({command, file});
    // The shell accepts a redirection before the command name, so the prefix feeds the file to the
    // tool while "-" stays its argument.
    const ToolRun piped = out({command, "-"}, "<" + shellQuote(file));
    EXPECT_EQ(named.status, 0) << command;
    EXPECT_EQ(piped.status, 0) << command;
    // Looking for a value in the named run is enough: the next check carries it over to the piped
    // one.
    EXPECT_NE(named.out.find("1.1545"), std::string::npos) << command << ": " << named.out;
    EXPECT_EQ(piped.out, named.out) << command;
  }
  std::remove(file.c_str());
}

TEST(CommandLine, DashCapitalVShowsTheVersionEverywhere) {
  for (const char* program : {"VELQUOR_TOOL", "VELQUOR_SIM", "VELQUOR"}) {
    const char* path = programPath(program);
    // A program without a path is passed over, so the test says nothing about it and still
    // succeeds.
    if (path == nullptr) continue;
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-V"}, {"csv", "-V"}}) {
      // The form with a command before -V is tried on velquor-tool alone.
      if (args.size() > 1 && std::string(program) != "VELQUOR_TOOL") continue;
      // With both display variables removed, the version has to appear without a connection to a
      // display.
      std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + shellQuote(path);
      for (const std::string& a : args) cmd += " " + shellQuote(a);
      FILE* pipe = popen((cmd + " 2>&1").c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      char buf[256] = {};
      // One byte less than the buffer is read into zeroed memory, so buf stays terminated when it
      // is printed as a C string below.
      const std::size_t n = std::fread(buf, 1, sizeof buf - 1, pipe);
      const int status = pclose(pipe);
      EXPECT_EQ(status, 0) << cmd;
      // This matches a major version of 1 after a blank; another major version needs a new
      // pattern.
      EXPECT_NE(std::string(buf, n).find(" 1."), std::string::npos) << cmd << ": " << buf;
    }
  }
}

TEST(CommandLine, CommandHelpListsItsOptions) {
  const ToolRun run = out({"log", "--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option : {"--record FILE", "--mqtt URL", "--overwrite", "-V, --version"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option << " in\n" << run.out;
}

TEST(CommandLine, EveryRefusedLineNamesItsReasonOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  // F and a.CMM are not created here. Status 2, not the 1 of a file that cannot be opened, shows
  // that the arguments are refused first. "--back" followed by "-1" has to take it as its value
  // and refuse the range, not read it as an option.
  const Case cases[] = {
      {{"csv", "F", "--sep", "."}, "--sep \".\" can stand inside a number"},
      {{"csv", "F", "--sep", "ab"}, "--sep needs one character, not \"ab\""},
      {{"csv"}, "FILE is needed"},
      {{"decode", "9", "x"}, "TYPE needs 1 to 6, not \"9\""},
      {{"decode", "1", "\\q"}, "bad escape sequence"},
      {{"decode", "1"}, "TYPE and FRAME are needed"},
      {{"format", "1,5", "2000", "V"}, "VALUE needs a number written with a point, not \"1,5\""},
      {{"format", "1.0", "2000", "VOLT"}, "UNIT holds at most three bytes"},
      {{"format", "1.0", "2000", "V", "--lang"}, "--lang needs a value"},
      {{"format", "1.0", "2000", "V", "--lang=fr"}, "--lang needs de or en, not \"fr\""},
      {{"play", "a.CMM", "--back", "-1"}, "--back needs a number from 0 to 1000000, not \"-1\""},
      {{"play", "a.CMM", "--fast=1"}, "unknown option \"--fast\""},
      {{"log", "--mqtt-p", "x"}, "ambiguous option \"--mqtt-p\""},
      {{"log", "--overwrite=yes"}, "--overwrite takes no value"},
      {{"log", "-x"}, "unknown option \"-x\""},
      {{"log", "stray"}, "unexpected argument \"stray\""},
      {{"watch"}, "URL is needed"},
  };
  for (const Case& c : cases) {
    // Each line is run twice, here for the reason and the usage on standard error, below for an
    // empty standard output.
    const ToolRun e = err(c.args);
    EXPECT_EQ(e.status, 2) << c.reason;
    EXPECT_NE(e.out.find(c.reason), std::string::npos) << c.args[0] << ": " << e.out;
    EXPECT_NE(e.out.find("usage: velquor-tool " + c.args[0]), std::string::npos) << e.out;
    EXPECT_EQ(out(c.args).out, "") << c.reason;
  }
}

TEST(CommandLine, ARecordingThatCannotBeOpenedSaysWhyOnStandardError) {
  const std::string profile = ::testing::TempDir() + "/" + std::to_string(getpid()) + "-p.ini";
  ToolRun e =
      err({"log", "--profile", profile, "--record", "/nonexistent/x.CMM", "--samples", "1"});
  // A velquor-tool without Qt reads no profile files and starts from an empty profile anyway.
  if (e.out.find("built without Qt") != std::string::npos)
    e = err({"log", "--record", "/nonexistent/x.CMM", "--samples", "1"});
  // The arguments are well formed and the failure comes from opening the file, hence status 1 and
  // not 2.
  EXPECT_EQ(e.status, 1);
  // The match stops after the path and its colon, which leaves the wording of the system's reason
  // open.
  EXPECT_NE(e.out.find("velquor-tool log: /nonexistent/x.CMM: "), std::string::npos) << e.out;
  std::remove(profile.c_str());
}

}  // namespace
}  // namespace vq::testing
