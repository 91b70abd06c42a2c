#pragma once
// The application profile in memory, for tests: values by section and name, seeded and inspected
// by the test. UI thread only, like every ProfileStore.

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/ProfileStore.h"

namespace vq::platform::testing {

class MemoryProfileStore : public ProfileStore {
 public:
  std::string read(const std::string& section, const std::string& name,
                   const std::string& fallback = {}) override;
  // Stores and counts the write; stores nothing and returns false while writes fail.
  bool write(const std::string& section, const std::string& name,
             const std::string& value) override;

  // Puts a value in place as if an earlier run had written it (not counted as a write).
  void seed(const std::string& section, const std::string& name, const std::string& value);
  void erase(const std::string& section, const std::string& name);
  std::optional<std::string> value(const std::string& section, const std::string& name) const;
  const std::map<std::pair<std::string, std::string>, std::string>& values() const {
    return values_;
  }
  int writeCount() const { return writes_; }
  void failWrites(bool fail) { failWrites_ = fail; }

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
  int writes_ = 0;
  bool failWrites_ = false;
};

}  // namespace vq::platform::testing
