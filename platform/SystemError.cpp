/*
 * Sorts errno values into the few codes that callers act on and wraps them with the number and the
 * path; errnos with the same meaning, such as EACCES and EPERM, share a code.
 */
#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

namespace vq::platform {

ErrorCode errorCodeOf(int number) {
  switch (number) {
    case 0:
      return ErrorCode::None;
    case ENOENT:
      return ErrorCode::Missing;
    case EACCES:
    case EPERM:
      return ErrorCode::AccessDenied;
    case EBUSY:
      return ErrorCode::Busy;
    case ENOTTY:
      return ErrorCode::NotATerminal;
    case ENXIO:
    case ENODEV:
      return ErrorCode::NotConnected;
    case EIO:
      return ErrorCode::InputOutput;
    case EEXIST:
      return ErrorCode::Exists;
    // ECONNREFUSED and ETIMEDOUT from a network connect land here; only `number` tells them apart.
    default:
      return ErrorCode::Other;
  }
}

SystemError systemError(int number, std::string context) {
  return {errorCodeOf(number), number, std::move(context)};
}

std::string errnoText(int number) {
  char buffer[256];
  // GNU strerror_r returns the text, which need not be in the buffer.
  return strerror_r(number, buffer, sizeof buffer);
}

}  // namespace vq::platform
