#pragma once
// Which device path stands for COM1 to COM4. Defaults /dev/ttyS0 to /dev/ttyS3; the user's
// choice is kept in the profile, and the command line can set a path for one run.
//
// Profile value "Ports" in section "Orbanel" (beside "Daten", "Fenster" and "Kurve0".."Kurve7",
// which this never touches): entries "N=PATH" joined by ';', N the port number 1 to 4, e.g.
// "1=/dev/ttyUSB0;2=/dev/ttyS1;3=/dev/ttyS2;4=/dev/ttyS3". In PATH every byte other than a
// letter, a digit or one of "/._-+:@~" is written as '%' and two upper-case hex digits, so the
// value is plain printable ASCII whatever the path holds. A port without an entry keeps its
// default.
//
// Value type; no threads of its own (the profile is read and written on the user-interface
// thread).

#include <array>
#include <string>
#include <vector>

#include "platform/Language.h"
#include "platform/ProfileStore.h"

namespace vq::platform {

inline constexpr int kSerialPortCount = 4;
inline constexpr const char* kProfileSection = "Orbanel";
inline constexpr const char* kPortPathsValue = "Ports";

class PortPaths {
 public:
  PortPaths();
  // Port index 0 to 3 (COM1 to COM4). An index outside gives "" and sets nothing.
  const std::string& path(int index) const;
  void setPath(int index, std::string path);
  static std::string defaultPath(int index);
  bool operator==(const PortPaths&) const = default;

 private:
  std::array<std::string, kSerialPortCount> paths_;
};

std::string encodePortPaths(const PortPaths& paths);
// Unusable entries are skipped (their ports keep the default) and named in `error`, in the
// given language; `error` is left empty when every entry was good.
PortPaths decodePortPaths(const std::string& value, Language language, std::string& error);

PortPaths loadPortPaths(ProfileStore& store, Language language, std::string& error);
bool savePortPaths(ProfileStore& store, const PortPaths& paths);

struct PortArguments {
  bool ok = true;
  std::string error;                // in the given language, when !ok
  std::vector<std::string> others;  // every argument that is not ours, in order
};

// Takes "--port N=PATH" and "--port=N=PATH" out of `args` (the program's arguments without the
// program name) into `paths`. The paths set so are for this run: the caller decides whether they
// are saved. At the first bad one it stops with an error, and `paths` stays as it was.
PortArguments applyPortArguments(const std::vector<std::string>& args, PortPaths& paths,
                                 Language language);

}  // namespace vq::platform
