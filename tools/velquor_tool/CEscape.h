#pragma once
// Parsing of C-escaped command-line strings into raw bytes. Pure function, any thread.

#include <optional>
#include <string>

namespace vq::tool {

// Resolves \r \n \t \\ \" \' \? \a \b \f \v, \xH or \xHH, and octal \o to \ooo (\0 is NUL).
// Returns nothing on an unknown escape, a trailing backslash, \x without a hex digit or an octal
// value above 0377.
std::optional<std::string> unescapeC(const std::string& text);

}  // namespace vq::tool
