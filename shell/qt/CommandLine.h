#pragma once
// The program's command line: Qt's standard options (taken by QApplication), --help, --version,
// and ours:
//   --port N=PATH   COM N (1..4) is the device PATH for this run (not saved)
//   --demo          simulated meters on COM1..COM4, with a profile of their own
//   --profile FILE  the settings are read from and written to this INI file
//   --manual LANG   the user manual (de or en) in a window of its own, no measurement
//   --watch URL     shows the station mqtt://[user@]host[:port]/PREFIX/STATION, read-only
//   --mqtt-cafile F with an mqtts:// --watch: the broker's certificate authority
//   FILE            a recording, opened for playback (Read Start) once the window is up
// Pure parsing (no Qt event loop, no application object needed); user-interface thread at
// start-up.

#include <optional>
#include <string>
#include <vector>

#include "platform/Language.h"
#include "platform/PortPaths.h"

namespace vq {

struct CommandLine {
  enum class Outcome { Run, Exit, Error };
  Outcome outcome = Outcome::Run;
  std::string message;  // help or version text (Exit), or the error (Error)

  bool demo = false;
  std::optional<std::string> profile;
  std::optional<Language> manual;
  std::optional<std::string> watch;   // checked by parseWatchUrl
  std::optional<std::string> caFile;  // only with an mqtts:// watch
  std::optional<std::string> recording;
  // The ports given with --port; an empty path where none was given.
  platform::PortPaths ports;
  bool portGiven(int index) const { return !ports.path(index).empty(); }
};

// `arguments` without the program name, after QApplication took its own options.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// `arguments` without the program name as given, before any QApplication exists: Qt's standard
// options (-platform NAME, -display NAME, -geometry WxH+X+Y, -style NAME, ...) are passed over,
// so that --help, --version and bad arguments are answered without a display.
CommandLine parseCommandLineBeforeQt(const std::vector<std::string>& arguments);

// What --help prints.
std::string commandLineHelp();

// The paths for the run: the stored ones, with the ports given on the command line replaced.
void applyGivenPorts(const CommandLine& line, platform::PortPaths& paths);

}  // namespace vq
