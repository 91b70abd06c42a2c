// The manners of the three programs: --help on standard output with exit status 0, --version,
// an unknown option or command named on standard error with exit status 2, and velquor without a
// display ending with a message and exit status 1 instead of Qt's abort.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProgramPaths.h"
#include "ToolRun.h"

namespace vq::testing {
namespace {

// Keeps the two streams apart, since the cases check which one a message went to. A status of -1
// means that no exit status was obtained, for instance because the program has no path or the pipe
// could not be opened.
struct ProgramRun {
  std::string out, err;
  int status = -1;
  bool signalled = false;
};

// The program in the environment variable `program` with `args`, after `prefix` (e.g. env -u).
ProgramRun runProgram(const char* program, const std::vector<std::string>& args,
                      const std::string& prefix) {
  ProgramRun run;
  const char* path = programPath(program);
  if (path == nullptr) return run;
  // Test programs run in parallel: a file of this process's own.
  const std::string errFile =
      ::testing::TempDir() + "/manners-" + std::to_string(getpid()) + ".err";
  // The path and the arguments are quoted for the shell, but the prefix is not, because it has to
  // be split into env and its options.
  std::string cmd = prefix + " " + shellQuote(path);
  for (const std::string& a : args) cmd += " " + shellQuote(a);
  // The pipe carries standard output only, so standard error goes to the file. The shell then adds
  // the program's exit status to the output as a last line, because pclose would report the status
  // of echo instead.
  cmd += " 2>" + shellQuote(errFile) + "; echo \"status=$?\"";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return run;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
  pclose(pipe);
  // Searches from the end, so a "status=" printed by the program itself is not mistaken for the
  // shell's line.
  const std::size_t at = run.out.rfind("status=");
  if (at != std::string::npos) {
    // 7 is the length of "status=", so atoi starts at the number.
    run.status = std::atoi(run.out.c_str() + at + 7);
    // Cuts the shell's line off again; otherwise no run could match a case that expects empty
    // standard output.
    run.out.resize(at);
  }
  // A shell reports death by signal N as 128 + N: an abort, signal 6, arrives as 134.
  run.signalled = run.status > 128;
  // Read only after pclose, which waits for the command to end, so the file is complete.
  if (FILE* f = std::fopen(errFile.c_str(), "r")) {
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) run.err.append(buf, n);
    std::fclose(f);
  }
  std::remove(errFile.c_str());
  return run;
}

// No display at all: neither X11 nor Wayland nor a platform chosen for Qt.
constexpr const char* kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";

// One command line and the answer expected from it. A text in out or err has to occur somewhere in
// that stream, while "" demands that the stream stays empty.
struct MannerCase {
  const char* name;
  const char* program;  // environment variable with its path
  std::vector<std::string> args;
  const char* prefix;
  int status;
  const char* out;  // expected in standard output ("" when nothing is)
  const char* err;  // expected in standard error ("" when nothing is)
};

// GoogleTest finds this overload through the namespace of MannerCase and prints the case name in
// its messages instead of the bytes of the struct.
void PrintTo(const MannerCase& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own; it only ties the cases below to the test body.
class ProgramManners : public ::testing::TestWithParam<MannerCase> {};

TEST_P(ProgramManners, AnswerWithTheRightStreamAndExitStatus) {
  const MannerCase& c = GetParam();
  // programPath returns null when the build defines no path for velquor or the environment names
  // no velquor-tool. The case is then skipped, where runProgram would have returned a status of -1
  // and failed it.
  if (programPath(c.program) == nullptr) GTEST_SKIP() << c.program << " is not built";
  const ProgramRun run = runProgram(c.program, c.args, c.prefix);
  // Checked apart from the status, so that a crash is reported as one and not merely as a wrong
  // number.
  EXPECT_FALSE(run.signalled) << run.err;
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  // Empty expectations need their own comparison, because find("") succeeds on any text and would
  // let unwanted output through.
  if (*c.out == '\0')
    EXPECT_EQ(run.out, "");
  else
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
  if (*c.err == '\0')
    EXPECT_EQ(run.err, "");
  else
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  // The word comes from the message Qt prints before it aborts for want of a usable platform
  // plugin. The program has to end with its own message instead.
  EXPECT_EQ(run.err.find("Reinstalling"), std::string::npos) << run.err;
}

// The velquor cases run without a display, so help, version and argument errors must be answered
// before a window system is needed; those take status 0 or 2, a missing or unusable display status
// 1. For the display that is not there, env sets DISPLAY to :1999 and removes the other two
// variables, so that neither Wayland nor a preset platform steps in. The lambda makes the case
// name part of the test name, so names must be unique and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    All, ProgramManners,
    ::testing::Values(
        MannerCase{"VelquorHelpWithoutDisplay",
                   "VELQUOR",
                   {"--help"},
                   kNoDisplay,
                   0,
                   "Usage: velquor [options] [FILE]",
                   ""},
        MannerCase{"VelquorVersion", "VELQUOR", {"--version"}, kNoDisplay, 0, "velquor 1.", ""},
        MannerCase{"VelquorUnknownOptionWithoutDisplay",
                   "VELQUOR",
                   {"--bogus"},
                   kNoDisplay,
                   2,
                   "",
                   "Unknown option 'bogus'"},
        MannerCase{"VelquorUnknownOptionBesideQtOptions",
                   "VELQUOR",
                   {"-platform", "offscreen", "--style=fusion", "--bogus"},
                   kNoDisplay,
                   2,
                   "",
                   "'bogus'"},
        MannerCase{
            "VelquorStrayArgument", "VELQUOR", {"a.CMM", "stray"}, kNoDisplay, 2, "", "stray"},
        MannerCase{
            "VelquorBadManualLanguage", "VELQUOR", {"--manual", "fr"}, kNoDisplay, 2, "", "\"fr\""},
        MannerCase{"VelquorWithoutDisplay",
                   "VELQUOR",
                   {},
                   kNoDisplay,
                   1,
                   "",
                   "no display (DISPLAY is not set)"},
        MannerCase{"VelquorWithADisplayThatIsNotThere",
                   "VELQUOR",
                   {},
                   "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:1999",
                   1,
                   "",
                   "the display \":1999\" cannot be opened"},
        MannerCase{"VelquorWithAnUnknownWindowSystem",
                   "VELQUOR",
                   {"-platform", "nosuch"},
                   kNoDisplay,
                   1,
                   "",
                   "the window system \"nosuch\" cannot be started"},
        MannerCase{"ToolHelp", "VELQUOR_TOOL", {"--help"}, "", 0, "velquor-tool decode TYPE", ""},
        MannerCase{"ToolCommandHelp",
                   "VELQUOR_TOOL",
                   {"csv", "--help"},
                   "",
                   0,
                   "usage: velquor-tool csv FILE",
                   ""},
        MannerCase{"ToolVersion", "VELQUOR_TOOL", {"--version"}, "", 0, "velquor-tool 1.", ""},
        MannerCase{"ToolNoCommand", "VELQUOR_TOOL", {}, "", 2, "", "no command given"},
        MannerCase{"ToolUnknownCommand",
                   "VELQUOR_TOOL",
                   {"decoed"},
                   "",
                   2,
                   "",
                   "unknown command \"decoed\""},
        MannerCase{"ToolUnknownOption",
                   "VELQUOR_TOOL",
                   {"--bogus"},
                   "",
                   2,
                   "",
                   "unknown option \"--bogus\""},
        MannerCase{"ToolDecodeUnknownOption",
                   "VELQUOR_TOOL",
                   {"decode", "1", "DC", "--bogus"},
                   "",
                   2,
                   "",
                   "velquor-tool decode: unknown option \"--bogus\""},
        MannerCase{"ToolFormatUnknownOption",
                   "VELQUOR_TOOL",
                   {"format", "1", "2000", "V", "--x"},
                   "",
                   2,
                   "",
                   "velquor-tool format: unknown option \"--x\""},
        MannerCase{"ToolPlayUnknownOption",
                   "VELQUOR_TOOL",
                   {"play", "f.CMM", "--fast"},
                   "",
                   2,
                   "",
                   "velquor-tool play: unknown option \"--fast\""},
        MannerCase{"ToolCsvStrayArgument",
                   "VELQUOR_TOOL",
                   {"csv", "a.CMM", "b.CMM"},
                   "",
                   2,
                   "",
                   "velquor-tool csv: unexpected argument \"b.CMM\""},
        MannerCase{"SimHelp", "VELQUOR_SIM", {"--help"}, "", 0, "usage: velquor-sim --meter", ""},
        MannerCase{"SimVersion", "VELQUOR_SIM", {"--version"}, "", 0, "velquor-sim 1.", ""},
        MannerCase{"SimUnknownOption",
                   "VELQUOR_SIM",
                   {"--bogus"},
                   "",
                   2,
                   "",
                   "unknown argument \"--bogus\""}),
    [](const ::testing::TestParamInfo<MannerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vq::testing
