#pragma once
// The number locale a recording is read under by the play and csv commands: the one its numbers
// show unless an option (play's --lang, csv's --input-lang) names one. When it names the other
// one, a warning on stderr says that the values will be cut at the separator, in the language
// given.

#include <optional>
#include <string>

#include "platform/Language.h"

namespace vq::tool {

// `given` is the option's language when it was given, `option` its name for the warning. Reads
// the file up to its first number (nothing when it cannot be opened: the caller's open reports
// that).
Language fileNumberLanguage(const std::string& path, std::optional<Language> given,
                            const char* option = "--lang");

}  // namespace vq::tool
