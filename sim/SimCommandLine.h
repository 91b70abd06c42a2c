#pragma once
// The arguments of velquor-sim: `--meter TYPE:options [--link PATH]`, repeated. Kept here rather
// than in the program so that tests check the same parser. Pure; any thread may call it.

#include <optional>
#include <string>
#include <vector>

#include "sim/ScpiInstrument.h"
#include "sim/SimOptions.h"

namespace vq {

struct SimMeterArgument {
  std::string given;  // as given, for messages
  SimOptions options;
  std::optional<ScpiSimOptions> scpi;  // a SCPI meter (`scpi:...`) instead of a serial one
  std::string link;                    // empty: no link
};

struct SimCommandLine {
  std::vector<SimMeterArgument> meters;
  bool help = false;
  bool version = false;
};

// False with a one-line `error` on bad arguments.
bool parseSimCommandLine(const std::vector<std::string>& args, SimCommandLine& out,
                         std::string& error);

// The usage line, and the whole --help text (which begins with it).
const char* simUsage();
const char* simHelp();

}  // namespace vq
