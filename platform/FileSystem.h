#pragma once
// Where the recording writer and the playback reader open their files, behind an interface so that
// tests can make creation fail. The POSIX backend is posixFileSystem(); tests use
// platform/testing/MemoryFileSystem.h. posixFileSystem() may be called from any thread.

#include <memory>
#include <string>

#include "platform/File.h"
#include "platform/RegularFile.h"

namespace vq::platform {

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

// The same, but a file is read without the lock: a reader of a recording that is still being
// written (velquor-tool csv, play, stats) takes it up to its last whole line, read-only, and
// never holds up the writer. Files are still created with the lock.
FileSystem& posixSharedReadingFileSystem();

}  // namespace vq::platform
