/*
 * Pins how errno numbers sort into the program's error codes, and that an error value keeps the
 * number and path that the code alone would lose.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/SystemError.h"

namespace vq::platform {
namespace {

TEST(SystemError, EachErrnoGetsTheCodeOfWhatItMeans) {
  struct Case {
    int number;
    ErrorCode code;
  };
  // EACCES and EPERM share one code, as do ENXIO and ENODEV; numbers without a code of their own,
  // even -1, fall to Other.
  const Case cases[] = {
      {0, ErrorCode::None},
      {ENOENT, ErrorCode::Missing},
      {EACCES, ErrorCode::AccessDenied},
      {EPERM, ErrorCode::AccessDenied},
      {EBUSY, ErrorCode::Busy},
      {ENOTTY, ErrorCode::NotATerminal},
      {ENXIO, ErrorCode::NotConnected},
      {ENODEV, ErrorCode::NotConnected},
      {EIO, ErrorCode::InputOutput},
      {EEXIST, ErrorCode::Exists},
      {ENOSPC, ErrorCode::Other},
      {EISDIR, ErrorCode::Other},
      {-1, ErrorCode::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(errorCodeOf(c.number), c.code) << c.number;
}

TEST(SystemError, CarriesTheNumberItsCodeAndThePathAndTheSystemSaysItsOwnWords) {
  // ENOSPC sorts to Other, so only the number still tells a full disk.
  const SystemError e = systemError(ENOSPC, "/media/full/a.CMM");
  EXPECT_TRUE(e.failed());
  EXPECT_EQ(e.code, ErrorCode::Other);
  EXPECT_EQ(e.number, ENOSPC);
  EXPECT_EQ(e.context, "/media/full/a.CMM");
  EXPECT_FALSE(SystemError{}.failed());

  EXPECT_EQ(errnoText(ENOENT), "No such file or directory");
  EXPECT_EQ(errnoText(EEXIST), "File exists");
  EXPECT_EQ(errnoText(ENOSPC), "No space left on device");
}

}  // namespace
}  // namespace vq::platform
