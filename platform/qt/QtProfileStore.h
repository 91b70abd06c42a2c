#pragma once
// ProfileStore on an INI file, by default the per-user one of organisation "Orbanel",
// application "orbanel" (~/.config/Orbanel/orbanel.ini); each section is an INI group. QSettings
// reads and writes the format; this class decides whether the file is touched at all.
//
// Values are 8-bit strings (Windows-1252 in the settings): each byte travels as the Latin-1
// character of the same code, so "°" (0xB0), commas and blanks come back byte for byte.
//
// The file is only ever a regular file: a path that is a FIFO (whose open would wait for a
// writer for ever), a device or a folder is neither read nor written, and neither is a file that
// cannot be read (writing over it would lose what it holds). Each write replaces the file whole
// and atomically (a temporary file in the same folder renamed over it, QSettings' way), keeping
// its mode, and through a symbolic link writes the file it points to. fileStatus() says what the
// opening found. A garbled file (not in the INI format) is written anew the same way from the
// values that could be read: QSettings keeps reporting the format error of its first read, so
// its own write could not tell success.
//
// Ownership and threads: owned by the application (or a test); user-interface thread only.

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/ProfileStore.h"

class QSettings;

namespace vq::platform {

class QtProfileStore : public ProfileStore {
 public:
  // The per-user profile.
  QtProfileStore();
  // An explicit INI file (tests, and a profile given on the command line).
  explicit QtProfileStore(const std::string& iniPath);
  ~QtProfileStore() override;

  std::string read(const std::string& section, const std::string& name,
                   const std::string& fallback = {}) override;
  // Writes through to the file; false when the file cannot or must not be written.
  bool write(const std::string& section, const std::string& name,
             const std::string& value) override;
  ProfileFileStatus fileStatus() const override { return status_; }

  // Before the first write replaces the file, what it holds now is kept under `copyPath` (a
  // garbled profile that the user may still want to look at).
  void keepCopyBeforeWriting(const std::string& copyPath) { copyPath_ = copyPath; }

  // The file behind the store.
  std::string fileName() const { return path_; }

 private:
  void keepCopy();
  bool rewriteGarbled(const std::string& section, const std::string& name,
                      const std::string& value);

  std::string path_;
  ProfileFileStatus status_;
  std::unique_ptr<QSettings> settings_;  // null while the file must not be touched
  std::string copyPath_;
  mode_t mode_ = 0644;          // of the file as it was found
  bool garbledOnDisk_ = false;  // the file is still the garbled one that was read
};

}  // namespace vq::platform
