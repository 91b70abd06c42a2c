#pragma once
// The per-user application profile: string values by section and name (GetProfileString /
// WriteProfileString). The Qt backend is QSettings (INI, organisation and section "Orbanel");
// tests use the in-memory store of platform/testing.

#include <string>

namespace vq::platform {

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
};

}  // namespace vq::platform
