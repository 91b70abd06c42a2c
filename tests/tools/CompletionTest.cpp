// The bash and zsh completions of the three programs, against the built programs' own --help:
// bash's function is called as bash-completion calls it; zsh's with its completion builtins
// replaced by functions that print what they are given.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/ToolRun.h"

namespace vq {
namespace {

using testing::shellQuote;

// Maps a name from the case table to the path of the built program. An empty result means that it
// was not built, and the test then skips the case.
std::string program(const std::string& name) {
  if (name == "velquor-tool") return std::getenv("VELQUOR_TOOL");
  if (name == "velquor-sim") return VQ_TEST_VELQUOR_SIM;
#ifdef VQ_TEST_VELQUOR
  if (name == "velquor") return VQ_TEST_VELQUOR;
#endif
  return {};
}

// Runs a shell command and returns its lines as a set, so order and repeats are lost and the tests
// can only ask whether a line is there. The exit status is not looked at. If the pipe cannot be
// opened the set is empty, which fails each expected candidate but satisfies the unwanted ones.
std::set<std::string> outputLines(const std::string& command) {
  std::set<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  ::pclose(pipe);
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// One command line to complete. An empty list checks nothing: ToolCommandsOptions, for example,
// leaves zsh's output unexamined.
struct CompletionCase {
  const char* name;
  std::vector<std::string> words;  // the program's name first; the last is the word completed
  std::vector<std::string> bash;   // among bash's candidates
  std::vector<std::string> zsh;    // among what zsh's function hands to _describe or _arguments
  std::vector<std::string> notBash = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

class Completion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(Completion, OffersWhatTheProgramsHelpLists) {
  const CompletionCase& c = GetParam();
  const std::string prog = program(c.words[0]);
  if (prog.empty()) GTEST_SKIP() << c.words[0] << " is not built";
  // The first word becomes the quoted path of the built program in place of its bare name, so that
  // the completion can run that very binary.
  std::string words = shellQuote(prog);
  for (std::size_t i = 1; i < c.words.size(); ++i) words += " " + shellQuote(c.words[i]);
  const std::string dir = VQ_TEST_COMPLETION_DIR;

  // COMP_CWORD counts from 0, so for velquor-tool log --mqtt-d it is 2. The script is quoted
  // twice, its parts for the inner shell and the whole for -c. --norc keeps the user's start files
  // out, and the && chain prints no candidates if sourcing or completing fails.
  const std::string bash =
      "bash --norc -c " +
      shellQuote("source " + shellQuote(dir + "/velquor.bash") + " && COMP_WORDS=(" + words +
                 ") && COMP_CWORD=" + std::to_string(c.words.size() - 1) +
                 " && _velquor_complete && printf '%s\\n' \"${COMPREPLY[@]}\"");
  const std::set<std::string> offered = outputLines(bash);
  for (const std::string& want : c.bash) EXPECT_TRUE(offered.count(want)) << "bash: " << want;
  for (const std::string& unwanted : c.notBash)
    EXPECT_FALSE(offered.count(unwanted)) << "bash: " << unwanted;

  // A missing zsh is a failure, not a skip, so it cannot go unnoticed; the bash half has been
  // checked by then.
  if (std::system("command -v zsh >/dev/null") != 0) {
    ADD_FAILURE() << "zsh is not installed (scripts/install-deps.sh --tests)";
    return;
  }
  const std::string zsh =
      "zsh -f -c " +
      shellQuote(
          "_call_program() { shift; \"$@\" }; _describe() { print -l -- ${(P)${@[-1]}} }; "
          "_arguments() { print -l -- \"$@\" }; complete_it() { source " +
          shellQuote(dir + "/_velquor") + " }; words=(" + words + "); CURRENT=" +
          std::to_string(c.words.size()) + "; service=" + c.words[0] + "; complete_it");
  const std::set<std::string> specs = outputLines(zsh);
  // The replaced builtins do not filter by the typed word, so whole specifications are compared:
  // LogOptions expects the one for --lang although --mqtt-d was typed.
  for (const std::string& want : c.zsh) EXPECT_TRUE(specs.count(want)) << "zsh: " << want;
}

// LogRecordFile completes a real path and needs /etc/hostname on the machine. The unwanted "de" in
// CsvTimeForms catches a mix-up with the values of --lang.
INSTANTIATE_TEST_SUITE_P(
    Programs, Completion,
    ::testing::Values(
        CompletionCase{"ToolCommands",
                       {"velquor-tool", ""},
                       {"csv", "decode", "format", "log", "play", "stations", "stats", "watch"},
                       {"csv", "log", "watch"}},
        CompletionCase{"ToolCommandsOptions", {"velquor-tool", "--"}, {"--help", "--version"}, {}},
        CompletionCase{"LogOptions",
                       {"velquor-tool", "log", "--mqtt-d"},
                       {"--mqtt-discovery", "--mqtt-discovery-remove"},
                       {"--lang=:value:(de en)", "--record=:file:_files", "--overwrite",
                        "--mqtt-discovery=-::value:", "--rate=:MS:", "*:file:_files"},
                       {"--mqtt-optional", "--lang"}},
        CompletionCase{"LogLangChoices", {"velquor-tool", "log", "--lang", ""}, {"de", "en"}, {}},
        CompletionCase{"LogRecordFile",
                       {"velquor-tool", "log", "--record", "/etc/hostn"},
                       {"/etc/hostname"},
                       {}},
        CompletionCase{"CsvTimeForms",
                       {"velquor-tool", "csv", "x.CMM", "--time", ""},
                       {"local", "iso", "epoch"},
                       {"--time=:value:(local iso epoch)", "--crlf", "--bom"},
                       {"de"}},
        CompletionCase{"SimOptions",
                       {"velquor-sim", "--"},
                       {"--meter", "--link", "--help", "--version"},
                       {"--meter=:TYPE[:key=value,...]:", "--link=:PATH:"}},
        CompletionCase{"ProgramOptions",
                       {"velquor", "--p"},
                       {"--port", "--profile"},
                       {"--profile=:file:_files", "--demo", "--watch=:URL:"},
                       {"--demo"}}),
    [](const ::testing::TestParamInfo<CompletionCase>& info) {
      // The name becomes part of the test's name, so it has to be unique and made of letters and
      // digits.
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace vq
