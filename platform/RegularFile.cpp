/*
 * Sorts paths by the file type that stat reports, opens the regular ones and puts a refusal into
 * words. Opening checks the type twice, by path before the open and by descriptor after it, and
 * hands out the descriptor once both checks and the switch back to blocking mode have passed. A
 * refusal carries error number 0 and the kind found; the text functions choose between the
 * system's words and the kind's words by that number.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vq::platform {
namespace {

FileKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  return FileKind::Other;
}

SystemError refused(FileKind kind, const std::string& path) {
  return {ErrorCode::NotRegularFile, 0, path, kind};
}

}  // namespace

FileKind fileKindOf(const std::string& path, int* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Plain absence gives 0, so a caller can tell it from a failed lookup: a parent folder without
    // search permission gives Missing with EACCES.
    if (error) *error = errno == ENOENT ? 0 : errno;
    return FileKind::Missing;
  }
  if (error) *error = 0;
  return kindOfMode(st.st_mode);
}

RegularFileOpen openRegularFile(const std::string& path, int flags, mode_t mode) {
  RegularFileOpen result;
  // Looking first keeps a device from being opened at all (opening a terminal can change its
  // lines) and names a FIFO that O_WRONLY | O_NONBLOCK would only refuse with ENXIO.
  struct stat st {};
  // A failed stat is not an error yet: with O_CREAT the open may still make the file, and
  // otherwise it reports the errno itself.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    result.error = refused(kindOfMode(st.st_mode), path);
    return result;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Saved first, because the stat inside fileKindOf may overwrite errno.
    const int error = errno;
    result.error = error == ENXIO && fileKindOf(path) == FileKind::Fifo
                       ? refused(FileKind::Fifo, path)
                       : systemError(error, path);
    return result;
  }
  if (::fstat(fd, &st) != 0) {
    // The error is taken before close, which may change errno.
    result.error = systemError(errno, path);
    ::close(fd);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.error = refused(kindOfMode(st.st_mode), path);
    ::close(fd);
    return result;
  }
  // F_SETFL replaces the status flags as a set, so they are read first; a flag such as O_APPEND
  // from the caller survives.
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    result.error = systemError(errno, path);
    ::close(fd);
    return result;
  }
  result.fd = fd;
  return result;
}

std::string notRegularFileText(FileKind kind, Language language) {
  const bool german = language == Language::German;
  switch (kind) {
    case FileKind::Missing:
    case FileKind::Regular:
      return {};
    case FileKind::Directory:
      return german ? "keine gewöhnliche Datei, sondern ein Ordner"
                    : "not a regular file but a folder";
    case FileKind::Fifo:
      return german ? "keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO)"
                    : "not a regular file but a named pipe (FIFO)";
    case FileKind::Device:
      return german ? "keine gewöhnliche Datei, sondern ein Gerät"
                    : "not a regular file but a device";
    case FileKind::Socket:
      return german ? "keine gewöhnliche Datei, sondern ein Socket"
                    : "not a regular file but a socket";
    case FileKind::Other:
      break;
  }
  return german ? "keine gewöhnliche Datei" : "not a regular file";
}

std::string fileErrorText(const SystemError& error, Language language) {
  return error.number != 0 ? errnoText(error.number) : notRegularFileText(error.kind, language);
}

std::string regularFileErrorText(const std::string& path, const RegularFileOpen& result,
                                 Language language) {
  return path + ": " + fileErrorText(result.error, language);
}

}  // namespace vq::platform
