#include "tools/velquor_tool/Args.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace vq::tool {

std::optional<long long> parseInteger(const std::string& s, long long low, long long high) {
  if (s.empty() || !(s[0] == '-' || s[0] == '+' || (s[0] >= '0' && s[0] <= '9')))
    return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != 0 || v < low || v > high) return std::nullopt;
  return v;
}

std::optional<int32_t> parseInt32(const std::string& s) {
  const auto v =
      parseInteger(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  if (!v) return std::nullopt;
  return static_cast<int32_t>(*v);
}

}  // namespace vq::tool
