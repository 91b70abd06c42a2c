#pragma once
// The number locale a recording is read under by the play and csv commands: the one its numbers
// show unless an option (play's --lang, csv's --input-lang) names one. When it names the other
// one, a warning on stderr says that the values will be cut at the separator, in the language
// given.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/File.h"
#include "platform/Language.h"

namespace vq::tool {

// `given` is the option's language when it was given, `option` its name for the warning. Reads
// the file up to its first number (nothing when it cannot be opened: the caller's open reports
// that).
Language fileNumberLanguage(const std::string& path, std::optional<Language> given,
                            const char* option = "--lang");

// After reading with the file's own separator (`numbers`): when `cut` numbers stopped at the other
// one, says on stderr, in `lang`, that the file has both and how many were cut.
void reportMixedSeparators(const std::string& path, Language numbers, int64_t cut, Language lang);

// The recording at `path` opened for reading; null after saying on stderr why it cannot be, in
// `lang`: "No file or file in use: REASON", or "PATH: REASON" for what is no regular file.
std::unique_ptr<platform::File> openRecording(const std::string& path, Language lang);

}  // namespace vq::tool
