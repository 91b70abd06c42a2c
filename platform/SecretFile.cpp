/*
 * Keeps one secret as the first line of a file. Writing removes the old file and creates a new
 * one, and a failure while writing or closing removes the partial file again, so a later read does
 * not take half a secret for a whole one. Reading gives nothing for an empty first line.
 */
#include "platform/SecretFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/SystemError.h"

namespace vq::platform {

std::optional<std::string> readSecretLine(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[256];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked after the append, so at most 4096 + 256 = 4352 bytes are held, however large the
    // file is.
    if (text.size() > 4096) break;
  }
  ::close(fd);
  // Cuts at CR as well as LF: "abc\r\n" gives "abc".
  const std::size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  if (text.empty()) return std::nullopt;
  return text;
}

bool writeSecretLine(const std::string& path, const std::string& secret, std::string& error) {
  // A new file each time: one that someone else made, or with wider permissions, is not reused.
  ::unlink(path.c_str());
  // O_EXCL makes the open fail if the path still exists after the unlink.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = errnoText(errno);
    return false;
  }
  const std::string line = secret + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = errnoText(errno);
      ::close(fd);
      ::unlink(path.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // A write error may be reported as late as close, so success waits for it.
  if (::close(fd) != 0) {
    error = errnoText(errno);
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

void removeSecret(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace vq::platform
