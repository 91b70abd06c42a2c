#pragma once
// ProfileStore on QSettings: an INI file, by default the per-user one of organisation "Orbanel",
// application "orbanel" (~/.config/Orbanel/orbanel.ini); each section is an INI group.
//
// Values are 8-bit strings (Windows-1252 in the settings): each byte travels as the Latin-1
// character of the same code, so "°" (0xB0), commas and blanks come back byte for byte.
//
// Ownership and threads: owned by the application (or a test); user-interface thread only.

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
  // Writes through to the file; false when the file cannot be written.
  bool write(const std::string& section, const std::string& name,
             const std::string& value) override;

  // The file behind the store.
  std::string fileName() const;

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace vq::platform
