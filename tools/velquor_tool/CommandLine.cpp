/*
 * Reads a command's arguments through getopt_long and forms its help text. parseArguments builds
 * an argv and a getopt table from the command's options, then collects options, operands, the help
 * and version flags and the first reason for a refusal, which refusedOption puts into words.
 * Nothing is printed here; the caller acts on the ParsedLine. CommandArgs::flat goes the other way
 * and turns the options read back into a plain list of arguments.
 */
#include "tools/velquor_tool/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace vq::tool {
namespace {

constexpr int kHelp = 'h';
constexpr int kVersion = 'V';
constexpr int kFirstLong = 256;  // getopt's codes for the table's options start here

// "-12", "-0.5", "-.5": a number, not a cluster of short options.
bool isNegativeNumber(const std::string& a) {
  // Only the start is looked at, so "-5x" counts as well.
  return a.size() >= 2 && a[0] == '-' &&
         (std::isdigit(static_cast<unsigned char>(a[1])) ||
          (a[1] == '.' && a.size() >= 3 && std::isdigit(static_cast<unsigned char>(a[2]))));
}

// The name of a long option as written ("--lang=de" → "lang"), or "" when it is none.
std::string longName(const char* arg) {
  if (arg == nullptr || std::strncmp(arg, "--", 2) != 0 || arg[2] == '\0') return {};
  const char* eq = std::strchr(arg, '=');
  return eq ? std::string(arg + 2, eq) : std::string(arg + 2);
}

std::string refusedOption(std::span<const OptionSpec> options, const char* arg, int shortOpt) {
  const std::string name = longName(arg);
  if (name.empty())
    return "unknown option \"-" + std::string(1, static_cast<char>(shortOpt)) + "\"";
  std::vector<std::string> matches;
  for (const OptionSpec& o : options) {
    // An exact name is refused only over its value: one given to an option that takes none, or one
    // missing where it is required.
    if (name == o.name) {
      if (o.value == Value::None) return "--" + name + " takes no value";
      return "--" + name + " needs a value";
    }
    if (std::strncmp(o.name, name.c_str(), name.size()) == 0) matches.push_back(o.name);
  }
  // With the options time and threads, "--t" gives: ambiguous option "--t" (--time, --threads).
  if (matches.size() > 1) {
    std::string all;
    for (const std::string& m : matches) all += (all.empty() ? "--" : ", --") + m;
    return "ambiguous option \"--" + name + "\" (" + all + ")";
  }
  // getopt accepts an abbreviation that fits one option, so with "=" the refusal is about the
  // value.
  if (matches.size() == 1 && std::strchr(arg, '=') != nullptr)
    return "--" + matches[0] + " takes no value";
  return "unknown option \"--" + name + "\"";
}

}  // namespace

std::vector<std::string> CommandArgs::flat() const {
  std::vector<std::string> out;
  for (const GivenOption& o : options) {
    // An optional value has to stay joined; as an element of its own it would read as an operand.
    if (o.kind == Value::Optional && o.value) {
      out.push_back("--" + o.name + "=" + *o.value);
      continue;
    }
    out.push_back("--" + o.name);
    if (o.value) out.push_back(*o.value);
  }
  out.insert(out.end(), operands.begin(), operands.end());
  return out;
}

ParsedLine parseArguments(std::span<const OptionSpec> options,
                          const std::vector<std::string>& args) {
  ParsedLine line;
  // getopt permutes argv; every element is a copy of ours. Negative numbers are handed over
  // without their dash and given it back wherever they end up.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.emplace_back("velquor-tool");
  // Keyed by address, not by text: getopt moves the pointers but not the strings, so "5" and "-5"
  // on one line stay apart.
  std::map<const char*, std::string> disguised;
  for (const std::string& a : args) storage.push_back(isNegativeNumber(a) ? a.substr(1) : a);
  std::vector<char*> argv;
  for (std::size_t i = 0; i < storage.size(); ++i) {
    argv.push_back(storage[i].data());
    // storage[0] is the program name, so storage[i] holds args[i - 1].
    if (i > 0 && isNegativeNumber(args[i - 1])) disguised[storage[i].data()] = args[i - 1];
  }
  argv.push_back(nullptr);
  const auto original = [&](const char* p) {
    const auto it = disguised.find(p);
    return it != disguised.end() ? it->second : std::string(p);
  };

  std::vector<option> table;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const int kind = options[i].value == Value::None       ? no_argument
                     : options[i].value == Value::Required ? required_argument
                                                           : optional_argument;
    // The code leads back to the row's index and lies above the characters getopt returns, '?' and
    // ':' included.
    table.push_back({options[i].name, kind, nullptr, kFirstLong + static_cast<int>(i)});
  }
  table.push_back({"help", no_argument, nullptr, kHelp});
  table.push_back({"version", no_argument, nullptr, kVersion});
  table.push_back({nullptr, 0, nullptr, 0});

  opterr = 0;
  optind = 0;  // 0, not 1: glibc starts afresh, as each call reads a new line
  const int argc = static_cast<int>(storage.size());
  // The loop goes on after a refusal, so a later --help is still noted.
  for (;;) {
    const int before = optind == 0 ? 1 : optind;
    const int c = getopt_long(argc, argv.data(), ":hV", table.data(), nullptr);
    if (c == -1) break;
    if (c == kHelp) {
      line.help = true;
    } else if (c == kVersion) {
      line.version = true;
    } else if (c >= kFirstLong) {
      const OptionSpec& option = options[static_cast<std::size_t>(c - kFirstLong)];
      GivenOption given{option.name, std::nullopt, option.value};
      // optarg is null when no value came, while "--name=" gives an empty one. In "--name=-5" it
      // points inside the element, is not in the map and keeps its dash.
      if (optarg != nullptr) given.value = original(optarg);
      line.args.options.push_back(std::move(given));
    } else if (line.error.empty()) {
      // '?' or ':': a short option inside a cluster leaves optind on its element; anything
      // else moves it past.
      const int at = optind == before ? optind : optind - 1;
      line.error = refusedOption(options, argv[static_cast<std::size_t>(at)], optopt);
    }
  }
  // What getopt did not take stands from optind on, in the order given.
  for (int i = optind; i < argc; ++i)
    line.args.operands.push_back(original(argv[static_cast<std::size_t>(i)]));
  return line;
}

std::string optionsHelp(std::span<const OptionSpec> options) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const OptionSpec& o : options) {
    // The six blanks put the name under those of "-h, --help".
    std::string left = std::string("      --") + o.name;
    if (o.value == Value::Required) left += std::string(" ") + o.valueName;
    if (o.value == Value::Optional) left += std::string("[=") + o.valueName + "]";
    rows.emplace_back(left, o.help);
  }
  rows.emplace_back("  -h, --help", "Shows this help and ends.");
  rows.emplace_back("  -V, --version", "Shows the version and ends.");
  std::size_t width = 0;
  // The widest left part sets the column, with two blanks after it. If "      --sep C" (13) is the
  // only option, --version makes the width 15 and --sep C gets four blanks.
  for (const auto& r : rows) width = std::max(width, r.first.size());
  std::string out;
  for (const auto& r : rows)
    out += r.first + std::string(width + 2 - r.first.size(), ' ') + r.second + "\n";
  return out;
}

}  // namespace vq::tool
