#pragma once
// The number locale a recording is read under by the play and csv commands: the one its numbers
// show unless --lang was given. When --lang names the other one, a warning on stderr says that
// the values will be cut at the separator, in the language given.

#include <optional>
#include <string>

#include "platform/Language.h"

namespace vq::tool {

// `given` is --lang when it was given. Reads the file up to its first number (nothing when it
// cannot be opened: the caller's open reports that).
Language fileNumberLanguage(const std::string& path, std::optional<Language> given);

}  // namespace vq::tool
