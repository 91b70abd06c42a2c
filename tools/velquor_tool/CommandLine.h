#pragma once
// Reads a command's arguments with getopt_long against its option table: --opt=value and
// --opt value, unambiguous abbreviations, options and operands in any order, "--" before
// operands that begin with a dash, and "-h"/"--help", "-V"/"--version" in every command. A
// negative number ("-0.02") is an operand, as seq(1) takes it. Pure; one thread at a time
// (getopt keeps its state in globals).

#include <string>
#include <vector>

#include "tools/velquor_tool/Command.h"

namespace vq::tool {

struct ParsedLine {
  CommandArgs args;
  bool help = false;
  bool version = false;
  std::string error;  // the reason the line was refused; empty when it was read
};

ParsedLine parseArguments(std::span<const OptionSpec> options,
                          const std::vector<std::string>& args);

// The options of COMMAND --help, one a line, aligned.
std::string optionsHelp(std::span<const OptionSpec> options);

}  // namespace vq::tool
