// The "Ports" profile value and the "--port N=PATH" arguments are outside input (a hand-edited
// INI file, a command line): any bytes must give four usable paths and, for a bad entry, a text
// naming it; a saved value must read back as the same paths.
//
// Input: the first line is the profile value, the rest are arguments separated by '\n' or NUL.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PortPaths.h"

namespace {

using vq::Language;
using vq::platform::PortPaths;

void require(bool ok) {
  if (!ok) __builtin_trap();
}

void checkUsable(const PortPaths& paths) {
  for (int i = 0; i < vq::platform::kSerialPortCount; ++i) {
    require(!paths.path(i).empty());
    require(paths.path(i).find('\0') == std::string::npos);
  }
}

void checkRoundTrip(const PortPaths& paths) {
  const std::string saved = vq::platform::encodePortPaths(paths);
  for (unsigned char c : saved) require(c > 0x20 && c < 0x7F);
  std::string error = "x";
  require(vq::platform::decodePortPaths(saved, Language::English, error) == paths);
  require(error.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nl = input.find('\n');
  const std::string value = input.substr(0, nl);

  for (Language lang : {Language::German, Language::English}) {
    std::string error;
    const PortPaths paths = vq::platform::decodePortPaths(value, lang, error);
    checkUsable(paths);
    checkRoundTrip(paths);
    if (!error.empty()) require(error.find('"') != std::string::npos);
  }

  // No argument of a real command line holds a NUL byte.
  std::vector<std::string> args;
  for (char& c : input) c = c == '\0' ? '\n' : c;
  for (std::size_t from = nl == std::string::npos ? input.size() + 1 : nl + 1;
       from <= input.size();) {
    const std::size_t end = input.find('\n', from);
    const std::size_t to = end == std::string::npos ? input.size() : end;
    args.push_back(input.substr(from, to - from));
    from = to + 1;
  }
  std::string ignored;
  PortPaths paths = vq::platform::decodePortPaths(value, Language::English, ignored);
  const PortPaths before = paths;
  const vq::platform::PortArguments result =
      vq::platform::applyPortArguments(args, paths, Language::English);
  if (!result.ok) {
    require(paths == before && !result.error.empty());
  } else {
    require(result.error.empty() && result.others.size() <= args.size());
    checkUsable(paths);
    // Paths from the command line are saved the same way as those from the profile.
    checkRoundTrip(paths);
  }
  return 0;
}
