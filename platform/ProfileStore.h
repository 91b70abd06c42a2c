#pragma once
// The per-user application profile: string values by section and name. The Qt backend is an INI
// file read and written through QSettings (organisation and section "Orbanel"); tests use the
// in-memory store of platform/testing.

#include <string>

#include "platform/RegularFile.h"

namespace vq::platform {

// What opening the file behind a store found.
enum class ProfileFile {
  Read,        // read (it may still hold nothing usable: the settings decide)
  Missing,     // no file, or an empty one: a first start
  NotRegular,  // a FIFO, a device, a folder: neither read nor written
  Unreadable,  // it exists but cannot be read: left as it is, never written
  Garbled,     // read, but not in the INI format
};

struct ProfileFileStatus {
  ProfileFile state = ProfileFile::Read;
  FileKind kind = FileKind::Regular;  // NotRegular: what the path is
  int error = 0;                      // Unreadable: the system's error number
};

// UI thread only.
class ProfileStore {
 public:
  virtual ~ProfileStore() = default;
  // The stored value, or `fallback` when there is none.
  virtual std::string read(const std::string& section, const std::string& name,
                           const std::string& fallback = {}) = 0;
  // Returns false when the value could not be stored.
  virtual bool write(const std::string& section, const std::string& name,
                     const std::string& value) = 0;
  // What opening the store's file found; a store without a file is always Read.
  virtual ProfileFileStatus fileStatus() const { return {}; }
};

}  // namespace vq::platform
