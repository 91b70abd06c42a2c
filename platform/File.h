#pragma once
// Files for the recording writer and the playback reader, behind an interface so that tests can
// make writes fall short or creation fail. The POSIX backend is posixFileSystem(); tests use
// platform/testing/MemoryFileSystem.h.
//
// Ownership: open* hands the caller the only reference to the file; destroying it closes it. A File
// is used by one thread at a time (the owner documents any hand-over), except that sync() may run
// on one other thread while the owner reads or writes, never while it closes; posixFileSystem()
// itself may be called from any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/RegularFile.h"

namespace vq::platform {

class File {
 public:
  virtual ~File() = default;
  // One read call: up to size bytes. Returns the count, 0 at the end of the file, -1 on error.
  virtual long read(void* buffer, std::size_t size) = 0;
  // One write call: returns the count written, which may be less than size, or -1 on error.
  virtual long write(const void* data, std::size_t size) = 0;
  // Sets the position for the next read or write (from the start). False on failure.
  virtual bool seek(int64_t offset) = 0;
  // Cuts the file to `size` bytes and sets the position there. False on failure, and where the
  // file cannot be cut (a device).
  virtual bool truncate(int64_t) { return false; }
  // Brings what was written to the disk. False when the system reported that it could not; a file
  // that has nothing to bring there (a device, a file only read) returns true.
  virtual bool sync() { return true; }
  // Releases the file. False when the system reported an error; the file is released either way,
  // so a second call does nothing and returns true.
  virtual bool close() = 0;
};

struct OpenResult {
  std::unique_ptr<File> file;  // null on failure
  // Why it failed, about the path: Exists (CreateMode::New and the name exists), SymbolicLink
  // (the name is a link, which is not followed), NotRegularFile (a FIFO, a device, a folder:
  // callers name it in their language), or the errno. fileErrorText says it.
  SystemError error;
};

// What creating a file for writing may do with a file of that name.
enum class CreateMode {
  New,      // only a new file: an existing name (a symbolic link too) fails with "File exists"
  Replace,  // an existing file is truncated; a symbolic link is not followed but fails
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Creates the file for writing, or truncates the existing one where `mode` allows it. No other
  // opener of this program may hold it.
  virtual OpenResult createForWriting(const std::string& path, CreateMode mode) = 0;
  // Opens an existing regular file for reading, without waiting on a FIFO. Fails while another
  // opener of this program holds it.
  virtual OpenResult openForReading(const std::string& path) = 0;
};

// open(2)/read(2)/write(2) with an exclusive advisory lock standing in for "no sharing".
FileSystem& posixFileSystem();

}  // namespace vq::platform
