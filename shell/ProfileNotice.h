#pragma once
// The word in status pane 0 at start-up about the profile file, so that a first start is never
// silent about its cause: a file that is not a regular file, cannot be read or is garbled (the
// user's settings are not lost, but not used either), or no file yet (where the settings of this
// run will be kept: a mistyped --profile shows up here).
//
// Pure functions; any thread.

#include <string>

#include "platform/Language.h"
#include "platform/ProfileStore.h"

namespace vq {

// A profile that was read but did not give the settings: not in the INI format, or without a
// usable "Daten" value although the file holds something.
bool profileIsGarbled(const platform::ProfileFileStatus& status, bool firstStart);

// "" when the settings were read as they should be. `path` is the profile file; a garbled one is
// kept as `path` + kGarbledCopySuffix when the settings are saved at the end.
std::string profileNotice(const std::string& path, const platform::ProfileFileStatus& status,
                          bool firstStart, Language lang);

inline constexpr const char* kGarbledCopySuffix = ".garbled";

}  // namespace vq
