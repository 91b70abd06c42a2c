// velquor-tool COMMAND ARGS...: the commands register themselves (Command.h); this file answers
// --help, --version and unknown commands; CommandLine.cpp reads each command's arguments.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/velquor_tool/Command.h"
#include "tools/velquor_tool/CommandLine.h"

namespace vq::tool {
namespace {
// The registrars in other source files run during static initialization, in no fixed order between
// files. A static inside the function is built at the first call, so the list exists whichever
// registrar comes first.
std::vector<CommandInfo>& registry() {
  static std::vector<CommandInfo> commands;
  return commands;
}

// By name: the registration order depends on the link order.
std::vector<CommandInfo> commands() {
  std::vector<CommandInfo> sorted = registry();
  std::sort(sorted.begin(), sorted.end(), [](const CommandInfo& a, const CommandInfo& b) {
    return std::strcmp(a.name, b.name) < 0;
  });
  return sorted;
}

// "  velquor-tool USAGE", broken before an option where it would pass 100 columns.
void printUsageLine(const char* usage) {
  constexpr std::size_t kWidth = 100;
  std::string line = "  velquor-tool ";
  const std::string text = usage;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The search starts after pos, since from the second piece on pos is itself the space before a
    // bracket. Starting at pos would find that space again and never advance.
    std::size_t next = text.find(" [", pos + 1);
    if (next == std::string::npos) next = text.size();
    const std::string word = text.substr(pos, next - pos);
    // For the usage of stations the line grows from 15 to 36, 47, 65 and 90 characters; \" [--lang
    // de|en]\" would make it 105, so it goes on the next line.
    if (line.size() + word.size() > kWidth) {
      std::printf("%s\n", line.c_str());
      // Seven spaces, because the piece that follows brings its own leading space.
      line = "       ";
    }
    line += word;
    pos = next;
  }
  std::printf("%s\n", line.c_str());
}

void printHelp() {
  std::printf(
      "usage: velquor-tool COMMAND ARGS...\n"
      "Decodes meter frames, formats values, measures without windows and reads recordings.\n"
      "\n"
      "Commands:\n");
  for (const CommandInfo& c : commands()) {
    printUsageLine(c.usage);
    std::printf("      %s\n", c.summary);
  }
  std::printf(
      "\n"
      "Options:\n"
      "  -h, --help     Shows this help and ends.\n"
      "  -V, --version  Shows the version and ends.\n"
      "\n"
      "'velquor-tool COMMAND --help' lists the options of one command.\n"
      "Exit status: 0 done, 1 the work failed, 2 bad arguments.\n");
}

int tryHelp() {
  std::fputs("Try 'velquor-tool --help'.\n", stderr);
  return 2;
}

bool isHelp(const std::string& a) { return a == "--help" || a == "-h"; }

// Output is buffered, so a failed write, such as to a full disk, may only show at the flush; it
// then becomes exit status 1.
int printed() { return std::fflush(stdout) == 0 ? 0 : 1; }

// A parse error is answered before --help and --version, and the command's own function runs only
// when none of the three applies.
int runCommand(const CommandInfo& c, const std::vector<std::string>& args) {
  const ParsedLine line = parseArguments(c.options, args);
  if (!line.error.empty()) return badArgument(c.usage, line.error);
  if (line.help) {
    std::printf("usage: velquor-tool %s\n%s\n\nOptions:\n%s", c.usage, c.summary,
                optionsHelp(c.options).c_str());
    return printed();
  }
  if (line.version) {
    std::printf("velquor-tool %s\n", VQ_VERSION);
    return printed();
  }
  return c.run(line.args);
}

}  // namespace

CommandRegistrar::CommandRegistrar(CommandInfo info) { registry().push_back(info); }

// Returns the exit status for bad arguments, so that a command can return the call directly.
int usageError(const char* usage) {
  std::fprintf(stderr, "usage: velquor-tool %s\n", usage);
  return 2;
}

int badArgument(const char* usage, const std::string& why) {
  // The command's name is the usage text up to its first space: \"stations URL[/PREFIX] ...\"
  // gives \"stations\". A usage text must therefore begin with the name under which the command is
  // registered.
  const char* space = std::strchr(usage, ' ');
  const std::string command = space ? std::string(usage, space) : std::string(usage);
  std::fprintf(stderr, "velquor-tool %s: %s\n", command.c_str(), why.c_str());
  return usageError(usage);
}

// For example: --wait needs a number of seconds from 0 to 3600, not \"x\". An option without a
// value is shown with empty quotes.
std::string badValue(const GivenOption& option, const std::string& needs) {
  return "--" + option.name + " needs " + needs + ", not \"" + option.value.value_or("") + "\"";
}

std::string strayArgument(const std::string& arg) { return "unexpected argument \"" + arg + "\""; }

}  // namespace vq::tool

int main(int argc, char** argv) {
  using namespace vq::tool;
  if (argc < 2) {
    std::fputs("velquor-tool: no command given\n", stderr);
    return tryHelp();
  }
  const std::string first = argv[1];
  if (isHelp(first) || first == "help") {
    printHelp();
    return printed();
  }
  if (first == "--version" || first == "-V") {
    std::printf("velquor-tool %s\n", VQ_VERSION);
    return printed();
  }
  // The name must match exactly; the command gets the arguments after it, from argv[2] on, which
  // may be none.
  for (const CommandInfo& c : commands()) {
    if (first == c.name) return runCommand(c, std::vector<std::string>(argv + 2, argv + argc));
  }
  // rfind with position 0 tests the beginning alone: \"-x\" is called an option, \"x-y\" a
  // command.
  std::fprintf(stderr, "velquor-tool: unknown %s \"%s\"\n",
               first.rfind('-', 0) == 0 ? "option" : "command", first.c_str());
  return tryHelp();
}
