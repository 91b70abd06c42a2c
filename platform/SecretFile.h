#pragma once
// A secret (a broker password) in a file of its own that only the user may read and write: the
// first line is the secret. Any thread.

#include <optional>
#include <string>

namespace vq::platform {

// The first line; nothing when the file is not there, cannot be read or holds no line.
std::optional<std::string> readSecretLine(const std::string& path);
// A new file with permissions for the user alone (one already there is replaced, never reused);
// false with `error` (the system's words) when it cannot be written.
bool writeSecretLine(const std::string& path, const std::string& secret, std::string& error);
void removeSecret(const std::string& path);

}  // namespace vq::platform
