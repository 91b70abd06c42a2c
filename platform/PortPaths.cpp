/*
 * Turns the four port paths into one line of profile text and back, and lets command-line
 * arguments override them. Both text forms go through the same N=PATH splitter, but only the
 * profile form is escaped. Decoding starts from the defaults and skips what it cannot use, whereas
 * the argument parser gives up at the first bad entry.
 */
#include "platform/PortPaths.h"

#include <cstring>
#include <optional>

namespace vq::platform {

namespace {

bool passesUnescaped(unsigned char c) {
  // strchr also matches the string's terminating NUL, so a zero byte has to be ruled out first.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr("/._-+:@~", c) != nullptr);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string escape(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes from 0x80 up positive, so the shift below gives an index of 0 to
  // 15. A space becomes %20 and a semicolon %3B, which leaves ';' free to separate entries.
  for (unsigned char c : path) {
    if (passesUnescaped(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// Null for a malformed escape and for a NUL byte, which no path can hold.
std::optional<std::string> unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0') return std::nullopt;  // a hand-edited value can hold a raw one
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must exist: "%4" has size 2, and 0 + 2 >= 2 rejects it. "%41" passes and gives 4
    // * 16 + 1 = 65, the letter A.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[i + 1]);
    const int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// "N=PATH" with N from 1 to 4: the port index and the text after '='.
std::optional<std::pair<int, std::string>> splitEntry(const std::string& entry) {
  // "3=/dev/ttyS2" gives index 2 and the path, while "10=/x" fails because its second character is
  // not '='. An empty path passes; the callers refuse it.
  if (entry.size() < 2 || entry[1] != '=' || entry[0] < '1' || entry[0] > '4') {
    return std::nullopt;
  }
  return std::make_pair(entry[0] - '1', entry.substr(2));
}

std::string badEntryText(Language language, const std::string& entry) {
  return language == Language::German
             ? "Unbrauchbarer Eintrag in der gespeicherten Einstellung \"Ports\" übergangen: \"" +
                   entry + "\""
             : "Unusable entry in the saved setting \"Ports\" skipped: \"" + entry + "\"";
}

std::string badArgumentText(Language language, const std::optional<std::string>& value) {
  const bool german = language == Language::German;
  std::string text = german ? "--port erwartet N=PFAD mit N von 1 bis 4 (COM1 bis COM4), zum "
                              "Beispiel --port 1=/dev/ttyUSB0"
                            : "--port expects N=PATH with N from 1 to 4 (COM1 to COM4), for "
                              "example --port 1=/dev/ttyUSB0";
  if (!value) return text + (german ? ", aber es folgt kein Wert." : ", but no value follows.");
  return text + (german ? ", nicht \"" : ", not \"") + *value + "\".";
}

}  // namespace

PortPaths::PortPaths() {
  for (int i = 0; i < kSerialPortCount; ++i) paths_[static_cast<std::size_t>(i)] = defaultPath(i);
}

const std::string& PortPaths::path(int index) const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string kNone;
  if (index < 0 || index >= kSerialPortCount) return kNone;
  return paths_[static_cast<std::size_t>(index)];
}

void PortPaths::setPath(int index, std::string path) {
  if (index < 0 || index >= kSerialPortCount) return;
  paths_[static_cast<std::size_t>(index)] = std::move(path);
}

std::string PortPaths::defaultPath(int index) {
  if (index < 0 || index >= kSerialPortCount) return {};
  return "/dev/ttyS" + std::to_string(index);
}

std::string encodePortPaths(const PortPaths& paths) {
  std::string value;
  for (int i = 0; i < kSerialPortCount; ++i) {
    if (i > 0) value += ';';
    // All four ports are written, defaults included. An empty path would give "2=", which decoding
    // reports as unusable and replaces with the default.
    value += std::to_string(i + 1) + "=" + escape(paths.path(i));
  }
  return value;
}

PortPaths decodePortPaths(const std::string& value, Language language, std::string& error) {
  PortPaths paths;
  error.clear();
  std::size_t begin = 0;
  // Stepping past the last entry sets begin to size + 1 and ends the loop; an empty value makes
  // one pass with an empty entry.
  while (begin <= value.size()) {
    std::size_t end = value.find(';', begin);
    if (end == std::string::npos) end = value.size();
    const std::string entry = value.substr(begin, end - begin);
    begin = end + 1;
    // Doubled or trailing semicolons are passed over without an error.
    if (entry.empty()) continue;
    const auto split = splitEntry(entry);
    const auto path = split ? unescape(split->second) : std::nullopt;
    if (!path || path->empty()) {
      if (!error.empty()) error += '\n';
      error += badEntryText(language, entry);
      continue;
    }
    // When a port number occurs twice, the later usable entry wins.
    paths.setPath(split->first, *path);
  }
  return paths;
}

PortPaths loadPortPaths(ProfileStore& store, Language language, std::string& error) {
  return decodePortPaths(store.read(kProfileSection, kPortPathsValue), language, error);
}

bool savePortPaths(ProfileStore& store, const PortPaths& paths) {
  return store.write(kProfileSection, kPortPathsValue, encodePortPaths(paths));
}

PortArguments applyPortArguments(const std::vector<std::string>& args, PortPaths& paths,
                                 Language language) {
  static const std::string kOption = "--port";
  PortArguments result;
  // Changes gather in a copy, so an error after some good options leaves the caller's paths
  // untouched.
  PortPaths updated = paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::optional<std::string> value;
    if (arg == kOption) {
      // The next argument is consumed whatever it looks like, so "--port --x" is an error and
      // "--x" does not reach the others. With nothing following, value stays null and the message
      // says so.
      if (i + 1 < args.size()) value = args[++i];
    } else if (arg.compare(0, kOption.size() + 1, kOption + "=") == 0) {
      // From "--port=1=/dev/ttyUSB0" this keeps "1=/dev/ttyUSB0"; "--ports" matches neither form
      // and goes to the others.
      value = arg.substr(kOption.size() + 1);
    } else {
      result.others.push_back(arg);
      continue;
    }
    const auto split = value ? splitEntry(*value) : std::nullopt;
    if (!split || split->second.empty()) {
      result.ok = false;
      result.error = badArgumentText(language, value);
      return result;
    }
    // The path is taken literally: a "%20" typed here stays three characters, and saving it later
    // writes its percent sign as %25.
    updated.setPath(split->first, split->second);
  }
  paths = updated;
  return result;
}

}  // namespace vq::platform
