/*
 * Values sit in one map keyed by section and name together. The test's own access through seed,
 * erase and value bypasses the write counter and the failure switch, so both reflect only calls to
 * write.
 */
#include "platform/testing/MemoryProfileStore.h"

namespace vq::platform::testing {

std::string MemoryProfileStore::read(const std::string& section, const std::string& name,
                                     const std::string& fallback) {
  // The fallback is for a missing key only; a stored empty string is returned as it is.
  const auto it = values_.find({section, name});
  return it == values_.end() ? fallback : it->second;
}

bool MemoryProfileStore::write(const std::string& section, const std::string& name,
                               const std::string& value) {
  if (failWrites_) return false;
  ++writes_;
  values_[{section, name}] = value;
  return true;
}

void MemoryProfileStore::seed(const std::string& section, const std::string& name,
                              const std::string& value) {
  values_[{section, name}] = value;
}

void MemoryProfileStore::erase(const std::string& section, const std::string& name) {
  values_.erase({section, name});
}

std::optional<std::string> MemoryProfileStore::value(const std::string& section,
                                                     const std::string& name) const {
  const auto it = values_.find({section, name});
  // Lets a test tell a missing value from an empty one.
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace vq::platform::testing
