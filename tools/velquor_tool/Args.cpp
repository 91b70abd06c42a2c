/*
 * Turns argument texts into numbers, languages and time forms, and an input operand into a path
 * that can be opened. The parsers answer nothing for a text they refuse and print nothing, which
 * leaves the message to the caller. inputPath passes a named file through and sends "-" to
 * stdinCopy, which drains standard input into a memory file and names it by its descriptor.
 */
#include "tools/velquor_tool/Args.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vq::tool {

std::optional<long long> parseInteger(const std::string& s, long long low, long long high) {
  // strtoll would skip leading blanks, so the first character is checked here. A lone "-" passes,
  // but converts nothing and is refused at *end.
  if (s.empty() || !(s[0] == '-' || s[0] == '+' || (s[0] >= '0' && s[0] <= '9')))
    return std::nullopt;
  // strtoll sets errno on overflow but does not clear it.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || v < low || v > high) return std::nullopt;
  return v;
}

std::optional<int32_t> parseInt32(const std::string& s) {
  const auto v =
      parseInteger(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  if (!v) return std::nullopt;
  return static_cast<int32_t>(*v);
}

namespace {
std::string stdinCopy(std::string& error);
}  // namespace

std::optional<Language> languageOf(const std::string& s) {
  if (s == "de") return Language::German;
  if (s == "en") return Language::English;
  return std::nullopt;
}

std::optional<TimeForm> timeFormOf(const std::string& s) {
  if (s == "local") return TimeForm::Local;
  if (s == "iso") return TimeForm::Iso;
  if (s == "epoch") return TimeForm::Epoch;
  return std::nullopt;
}

std::string inputPath(const char* command, const std::string& operand) {
  if (operand != "-") return operand;
  std::string error;
  const std::string path = stdinCopy(error);
  if (path.empty()) std::fprintf(stderr, "velquor-tool %s: %s\n", command, error.c_str());
  return path;
}

namespace {
std::string stdinCopy(std::string& error) {
  const int fd = ::memfd_create("velquor-stdin", MFD_CLOEXEC);
  if (fd < 0) {
    error = std::string("standard input cannot be kept: ") + std::strerror(errno);
    return {};
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    ssize_t done = 0;
    while (n > 0 && done < n) {
      const ssize_t w = ::write(fd, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) break;
      done += w;
    }
    if (n < 0 || done < n) {
      // The text is formed before close can change errno.
      error = std::string("standard input cannot be read: ") + std::strerror(errno);
      ::close(fd);
      return {};
    }
  }
  // Opening this path starts at offset 0, wherever the writes left fd. Empty input gives a path
  // too.
  return "/proc/self/fd/" + std::to_string(fd);  // open for the rest of the run
}
}  // namespace

}  // namespace vq::tool
