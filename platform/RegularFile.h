#pragma once
// Opening a path only when it is a regular file, without ever waiting for it. A named pipe
// (FIFO) blocks open(2) until its other end appears and a device or folder would be read or
// replaced as if it were a file, so the program's own files (recordings, the profile) are
// refused at once with a text that names what the path is.
//
// Threads: any thread.

#include <sys/types.h>

#include <string>

#include "platform/Language.h"
#include "platform/SystemError.h"

namespace vq::platform {

// stat(2) of the path; Missing when it does not exist (or cannot be looked up: `error` then
// holds the errno, 0 for a plain ENOENT).
FileKind fileKindOf(const std::string& path, int* error = nullptr);

struct RegularFileOpen {
  int fd = -1;        // a regular file in blocking mode; -1 on failure
  SystemError error;  // why it failed: an errno, or NotRegularFile with what the path is
  bool refusedForKind() const { return fd < 0 && error.code == ErrorCode::NotRegularFile; }
};

// open(2) with `flags` (O_CLOEXEC and O_NOCTTY added) that never blocks: a path that exists and
// is not a regular file is refused without being opened; the open itself adds O_NONBLOCK, and
// fstat(2) of the descriptor catches a path swapped in between. O_CREAT makes a new regular file
// as usual. The descriptor is handed back with O_NONBLOCK cleared again.
RegularFileOpen openRegularFile(const std::string& path, int flags, mode_t mode = 0666);

// "not a regular file but a named pipe (FIFO)" and the like, in the language; "" for Regular
// and Missing.
std::string notRegularFileText(FileKind kind, Language language);

// Why a file could not be used: the system's text for an errno, the kind text (in the language)
// for a path refused for what it is.
std::string fileErrorText(const SystemError& error, Language language);

// The failure of openRegularFile as "<path>: <reason>", the reason as fileErrorText.
std::string regularFileErrorText(const std::string& path, const RegularFileOpen& result,
                                 Language language);

}  // namespace vq::platform
