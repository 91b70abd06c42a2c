#pragma once
// Sub-commands of velquor-tool register themselves with a static CommandRegistrar in their own
// file: a name, a usage line, a table of options and the function that runs. The command line
// is read by getopt_long (CommandLine.cpp) against that table, so a new option is one row of it
// and a new command one registrar.

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vq::tool {

enum class Value { None, Required, Optional };  // Optional: only as --opt=VALUE

struct OptionSpec {
  const char* name;  // without the dashes
  Value value;
  const char* help;  // one line for COMMAND --help, after "--name VALUE"
  const char* valueName = "";
};

struct GivenOption {
  std::string name;  // without the dashes
  std::optional<std::string> value;
  Value kind = Value::Required;
};

// The arguments after the command name, read against its options.
struct CommandArgs {
  std::vector<GivenOption> options;   // in the order given
  std::vector<std::string> operands;  // "-" stands for standard input or output
  // "--name value" pairs in the order given ("--name=value" for an optional value), then the
  // operands.
  std::vector<std::string> flat() const;
};

// Returns the exit status; 2 means bad arguments.
using CommandFn = int (*)(const CommandArgs& args);

struct CommandInfo {
  const char* name;
  const char* usage;  // one line, e.g. "decode TYPE FRAME [--count-range N]"
  CommandFn run;
  const char* summary = "";  // one sentence for --help
  std::span<const OptionSpec> options = {};
};

struct CommandRegistrar {
  explicit CommandRegistrar(CommandInfo info);
};

// Prints "usage: velquor-tool <usage>" to stderr and returns 2, after the reason was printed.
int usageError(const char* usage);

// Prints "velquor-tool <command>: <why>" and the usage to stderr and returns 2.
int badArgument(const char* usage, const std::string& why);

// "--name needs NEEDS, not "VALUE"" for a refused option value.
std::string badValue(const GivenOption& option, const std::string& needs);

// "unexpected argument "x"".
std::string strayArgument(const std::string& arg);

}  // namespace vq::tool
