/*
 * Turns the words after the program name into a SimCommandLine, using getopt_long() to walk them.
 * Each --meter appends an entry whose text goes to parseScpiSimOptions() or parseSimOptions(), and
 * each --link attaches to the entry appended last, so the order of the arguments matters. The
 * first mistake ends the parse with a message, and the caller's `out` is written only after
 * everything has passed.
 */
#include "sim/SimCommandLine.h"

#include <getopt.h>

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
         "  --meter scpi[:key=value,...]  A SCPI bench meter on a loopback TCP port (on=pty: on a\n"
         "                                terminal).\n"
         "  --link PATH                   A symbolic link at PATH to the last meter's terminal.\n"
         "  -h, --help                    Shows this help and ends.\n"
         "  -V, --version                 Shows the version and ends.\n"
         "\n"
         "Keys: function, unit, prefix, decimals, finest, wave, value, amplitude, period, seed,\n"
         "logic, overload, acdc and the fault keys; SCPI: function, wave, value, amplitude,\n"
         "period, idn, overload, delay, slow, slowms, garbage, drop, silent, port, on;\n"
         "see velquor-sim(1).\n"
         "SIGUSR1 makes every GDM 705 send a screen block.\n";
}

bool parseSimCommandLine(const std::vector<std::string>& args, SimCommandLine& out,
                         std::string& error) {
  SimCommandLine result;
  std::set<std::string> links;
  // getopt_long() expects a program name at index 0 and writable char pointers, so the arguments
  // are copied here. `storage` must not change once `argv` points into its strings.
  std::vector<std::string> storage{"velquor-sim"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Codes from 256 up cannot clash with the short options, whose codes are characters.
  enum { kMeter = 256, kLink };
  const option table[] = {{"meter", required_argument, nullptr, kMeter},
                          {"link", required_argument, nullptr, kLink},
                          {"help", no_argument, nullptr, 'h'},
                          {"version", no_argument, nullptr, 'V'},
                          {nullptr, 0, nullptr, 0}};
  opterr = 0;
  optind = 0;  // glibc starts afresh
  const int argc = static_cast<int>(storage.size());
  for (;;) {
    // optind is still 0 before the first call, though scanning starts at index 1.
    const int before = optind == 0 ? 1 : optind;
    // The leading colon in the option string makes a missing value come back as ':' instead of
    // '?', so the two mistakes get different messages.
    const int c = getopt_long(argc, argv.data(), ":hV", table, nullptr);
    if (c == -1) break;
    if (c == 'h') {
      result.help = true;
      continue;
    }
    if (c == 'V') {
      result.version = true;
      continue;
    }
    if (c == '?' || c == ':') {
      // Finds the word at fault. optind normally has moved past it, so it is at optind - 1; inside
      // a group of short options such as "-xh" it has not moved yet, and the word is at optind
      // itself.
      const std::string arg =
          argv[static_cast<std::size_t>(optind == before ? optind : optind - 1)];
      if (c == ':')
        error = arg + " needs a value";
      else if (arg.rfind("--", 0) == 0)
        error = "unknown argument \"" + arg + "\"";
      else
        error = "unknown argument \"-" + std::string(1, static_cast<char>(optopt)) + "\"";
      return false;
    }
    const std::string value = optarg;
    if (c == kMeter) {
      SimMeterArgument m;
      m.given = value;
      if (value == "scpi" || value.starts_with("scpi:")) {
        ScpiSimOptions scpi;
        if (!parseScpiSimOptions(value, scpi, error)) {
          error = "--meter " + value + ": " + error;
          return false;
        }
        m.scpi = scpi;
      } else if (!parseSimOptions(value, m.options, error)) {
        error = "--meter " + value + ": " + error;
        return false;
      }
      result.meters.push_back(m);
      continue;
    }
    // A link belongs to the meter before it, so there must be one.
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
    if (result.meters.back().scpi && !result.meters.back().scpi->pty) {
      error = "--link " + value + ": a SCPI meter on a TCP port has no terminal to link to";
      return false;
    }
    // Compares the paths as text: the same spelling for two meters is refused.
    if (!links.insert(value).second) {
      error = "--link " + value + " is given for two meters";
      return false;
    }
    result.meters.back().link = value;
  }
  // glibc normally moves words that are no options behind the options, so the first stray one is
  // at optind here.
  if (optind < argc) {
    error = "unexpected argument \"" + std::string(argv[static_cast<std::size_t>(optind)]) + "\"";
    return false;
  }
  // Help and version need no meter, so "--help" alone passes.
  if (result.meters.empty() && !result.help && !result.version) {
    error = "no --meter given";
    return false;
  }
  out = result;
  return true;
}

}  // namespace vq
