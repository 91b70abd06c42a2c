#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileSystem.h"

namespace vq::platform {
namespace {

class PosixFile : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { close(); }

  long read(void* buffer, std::size_t size) override {
    if (fd_ < 0) return -1;
    ssize_t n;
    do {
      n = ::read(fd_, buffer, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
  }

  bool readsAt() const override { return fd_ >= 0; }
  long readAt(void* buffer, std::size_t size, int64_t offset) override {
    if (fd_ < 0 || offset < 0) return -1;
    ssize_t n;
    do {
      n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
  }

  long write(const void* data, std::size_t size) override {
    if (fd_ < 0) return -1;
    ssize_t n;
    do {
      n = ::write(fd_, data, size);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
  }

  bool seek(int64_t offset) override {
    return fd_ >= 0 && offset >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == offset;
  }

  bool truncate(int64_t size) override {
    if (fd_ < 0 || size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) return false;
    return ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) == size;
  }

  bool sync() override {
    if (fd_ < 0) return true;
    if (::fdatasync(fd_) == 0) return true;
    // A device such as /dev/full keeps nothing to bring to a disk.
    return errno == EINVAL || errno == EROFS;
  }

  bool close() override {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;  // Linux releases the descriptor even when close reports an error: never retry it
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Takes the lock that stands in for opening without sharing; closes fd and fills `error` on
// failure.
bool lockExclusive(int fd, const std::string& path, SystemError& error) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  error = systemError(errno, path);
  ::close(fd);
  return false;
}

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(bool readersShare) : readersShare_(readersShare) {}

  OpenResult createForWriting(const std::string& path, CreateMode mode) override {
    OpenResult result;
    // A symbolic link is never followed: in a folder that others may write to, one planted at the
    // name would make the recording overwrite whatever it points at. Truncate only once the lock
    // is held, so that a file in use elsewhere is left intact.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    if (mode == CreateMode::New) flags |= O_EXCL;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
      const int error = errno;
      result.error = systemError(error, path);
      struct stat st {};
      if (error == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        result.error.code = ErrorCode::SymbolicLink;
      return result;
    }
    if (!lockExclusive(fd, path, result.error)) return result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
      result.error = systemError(errno, path);
      ::close(fd);
      return result;
    }
    result.file = std::make_unique<PosixFile>(fd);
    return result;
  }

  OpenResult openForReading(const std::string& path) override {
    OpenResult result;
    // A device or pipe may never end (think of /dev/zero) or never open (a FIFO without a
    // writer): only regular files are played back.
    const RegularFileOpen opened = openRegularFile(path, O_RDONLY);
    if (opened.fd < 0) {
      result.error = opened.error;
      return result;
    }
    if (!readersShare_ && !lockExclusive(opened.fd, path, result.error)) return result;
    result.file = std::make_unique<PosixFile>(opened.fd);
    return result;
  }

 private:
  bool readersShare_;
};

}  // namespace

FileSystem& posixFileSystem() {
  static PosixFileSystem fileSystem(false);
  return fileSystem;
}

FileSystem& posixSharedReadingFileSystem() {
  static PosixFileSystem fileSystem(true);
  return fileSystem;
}

}  // namespace vq::platform
