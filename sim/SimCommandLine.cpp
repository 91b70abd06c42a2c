#include "sim/SimCommandLine.h"

#include <set>

namespace vq {

const char* simUsage() {
  return "usage: velquor-sim --meter TYPE[:key=value,...] [--link PATH] [--meter ... [--link "
         "...]]...";
}

const char* simHelp() {
  return "usage: velquor-sim --meter TYPE[:key=value,...] [--link PATH] [--meter ... [--link "
         "...]]...\n"
         "Simulated multimeters on pseudo-terminals, until SIGINT, SIGTERM or SIGHUP.\n"
         "\n"
         "Options:\n"
         "  --meter TYPE[:key=value,...]  One meter: metrix35, metrix375, metrix45, vc506, gdm705\n"
         "                                (or 1 to 5), with what its display shows.\n"
         "  --link PATH                   A symbolic link at PATH to the last meter's terminal.\n"
         "  -h, --help                    Shows this help and ends.\n"
         "  --version                     Shows the version and ends.\n"
         "\n"
         "Keys: function, unit, prefix, decimals, finest, wave, value, amplitude, period, seed,\n"
         "logic, overload, acdc and the fault keys; see velquor-sim(1).\n"
         "SIGUSR1 makes every GDM 705 send a screen block.\n";
}

bool parseSimCommandLine(const std::vector<std::string>& args, SimCommandLine& out,
                         std::string& error) {
  SimCommandLine result;
  std::set<std::string> links;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasValue = false;
    const size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasValue = true;
    }
    if (arg == "--help" || arg == "-h") {
      result.help = true;
      continue;
    }
    if (arg == "--version") {
      result.version = true;
      continue;
    }
    if (arg != "--meter" && arg != "--link") {
      error = "unknown argument \"" + args[i] + "\"";
      return false;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (arg == "--meter") {
      SimMeterArgument m;
      m.given = value;
      if (!parseSimOptions(value, m.options, error)) {
        error = "--meter " + value + ": " + error;
        return false;
      }
      result.meters.push_back(m);
      continue;
    }
    if (result.meters.empty()) {
      error = "--link " + value + " comes before any --meter";
      return false;
    }
    if (value.empty()) {
      error = "--link needs a path";
      return false;
    }
    if (!result.meters.back().link.empty()) {
      error = "--meter " + result.meters.back().given + " has two --link paths";
      return false;
    }
    if (!links.insert(value).second) {
      error = "--link " + value + " is given for two meters";
      return false;
    }
    result.meters.back().link = value;
  }
  if (result.meters.empty() && !result.help && !result.version) {
    error = "no --meter given";
    return false;
  }
  out = result;
  return true;
}

}  // namespace vq
