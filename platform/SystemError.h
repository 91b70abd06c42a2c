#pragma once
// Why a call on a file, a file system or a serial device failed: a code that says what the failure
// means for the program, the system's error number and the path it was about. The backends fill
// it in; the callers turn the code into their own texts (a serial device's in the catalogue's
// rows, a file's with errnoText and notRegularFileText). Plain values: any thread.

#include <string>

namespace vq::platform {

enum class ErrorCode {
  None,
  Missing,         // ENOENT: no such file or device
  AccessDenied,    // EACCES, EPERM
  Busy,            // EBUSY: another program holds the device
  NotATerminal,    // ENOTTY: the path is no serial device
  NotConnected,    // ENXIO, ENODEV: a device node without its hardware
  InputOutput,     // EIO: a device that hung up or went away
  Exists,          // EEXIST: a name that was to be new exists
  SymbolicLink,    // a symbolic link where none is followed
  NotRegularFile,  // a FIFO, device, folder or socket where a file was wanted; number 0
  Other,           // anything else: the number tells
};

// What a path is (stat, following symbolic links).
enum class FileKind { Missing, Regular, Directory, Fifo, Device, Socket, Other };

struct SystemError {
  ErrorCode code = ErrorCode::None;
  int number = 0;                     // errno; 0 where the program refused on its own
  std::string context;                // the path of the file or device
  FileKind kind = FileKind::Regular;  // NotRegularFile: what the path is
  bool failed() const { return code != ErrorCode::None; }
};

// The code of an errno (None for 0, Other for one without a code of its own).
ErrorCode errorCodeOf(int number);

// {errorCodeOf(number), number, context}.
SystemError systemError(int number, std::string context = {});

// The system's own text for an errno ("No such file or directory").
std::string errnoText(int number);

}  // namespace vq::platform
