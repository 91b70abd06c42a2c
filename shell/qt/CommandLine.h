#pragma once
// The program's command line: Qt's standard options (taken by QApplication), --help, --version,
// and ours:
//   --port N=PATH   COM N (1..4) is the device PATH for this run (not saved)
//   --demo          simulated meters on COM1..COM4, with a profile of their own
//   --profile FILE  the settings are read from and written to this INI file
// Pure parsing (no Qt event loop); user-interface thread at start-up.

#include <optional>
#include <string>
#include <vector>

#include "platform/PortPaths.h"

namespace vq {

struct CommandLine {
  enum class Outcome { Run, Exit, Error };
  Outcome outcome = Outcome::Run;
  std::string message;  // help or version text (Exit), or the error (Error)

  bool demo = false;
  std::optional<std::string> profile;
  // The ports given with --port; an empty path where none was given.
  platform::PortPaths ports;
  bool portGiven(int index) const { return !ports.path(index).empty(); }
};

// `arguments` without the program name, after QApplication took its own options.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The paths for the run: the stored ones, with the ports given on the command line replaced.
void applyGivenPorts(const CommandLine& line, platform::PortPaths& paths);

}  // namespace vq
