#pragma once
// Sub-commands of velquor-tool register themselves with a static CommandRegistrar in their own
// file.

#include <string>
#include <vector>

namespace vq::tool {

// Arguments after the command name. Returns the exit status; 2 means bad arguments.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct CommandInfo {
  const char* name;
  const char* usage;  // one line, e.g. "decode TYPE FRAME [--count-range N]"
  CommandFn run;
  const char* summary = "";  // one sentence for --help
};

struct CommandRegistrar {
  explicit CommandRegistrar(CommandInfo info);
};

// Prints "usage: velquor-tool <usage>" to stderr and returns 2.
int usageError(const char* usage);

// Prints "velquor-tool <command>: <what>" and the usage to stderr and returns 2; `what` names the
// argument that was refused.
int badArgument(const char* usage, const std::string& what);

// "unknown option or bad value "--x"" for an argument with dashes, else "unexpected argument "x"".
std::string refusedArgument(const std::string& arg);

}  // namespace vq::tool
