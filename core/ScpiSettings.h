#pragma once
// What a port with a SCPI meter measures and how it is asked: the function, the range (auto or
// fixed), the integration time in power-line cycles, whether a reading is READ? or INITiate and
// FETCh?, and a command of the user's sent once at Start. The commands Start and each cycle send
// are made here.
//
// Text form, on the command line (--scpi N:TEXT) and in the profile ("Scpi1".."Scpi4"):
//   function=vdc,range=auto,nplc=10,trigger=read,start=TEXT
// every key optional, numbers with a decimal point; start= comes last and takes the rest of the
// text (a SCPI command may hold commas and semicolons). docs/settings.md has the keys.
//
// Value type; pure functions, any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ScpiReading.h"
#include "core/TableSizes.h"

namespace vq::scpi {

enum class Trigger : uint8_t {
  Read,       // READ?
  InitFetch,  // INITiate, then FETCh?
};

// The longest start command taken.
inline constexpr std::size_t kMaxStartCommand = 200;

struct Settings {
  Function function = Function::VoltDc;
  std::optional<double> range;  // none: auto range
  std::optional<double> nplc;   // none: the instrument's own
  Trigger trigger = Trigger::Read;
  std::string startCommand;  // printable ASCII; empty: none
  bool operator==(const Settings&) const = default;
};

using PortSettings = std::array<Settings, kPortCount>;

// The text form; the defaults are left out, so the default settings give "".
std::string encodeSettings(const Settings& settings);
// False with a one-line English `error` naming the bad key or value; `out` unchanged then.
bool parseSettings(std::string_view text, Settings& out, std::string& error);

// Whether the function integrates over power-line cycles (takes NPLCycles).
bool takesNplc(Function function);

// The lines Start sends after *CLS, in order: CONFigure, the NPLCycles, the start command.
std::vector<std::string> startCommands(const Settings& settings);
// The query of one reading.
std::string readingQuery(const Settings& settings);
// The range's exponent on `countRange` counts (a fixed range), or none (auto range).
std::optional<int32_t> rangeExponent(const Settings& settings, int32_t countRange);

}  // namespace vq::scpi
