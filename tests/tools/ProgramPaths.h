#pragma once
// Where the tests find the built programs, by the name the cases use: VELQUOR_TOOL from the
// environment (as ToolRun.h), velquor and velquor-sim from the build. Null: not built.

#include <cstdlib>
#include <string>

namespace vq::testing {

inline const char* programPath(const std::string& name) {
  if (name == "VELQUOR_TOOL") return std::getenv("VELQUOR_TOOL");
  if (name == "VELQUOR_SIM") return VQ_TEST_VELQUOR_SIM;
#ifdef VQ_TEST_VELQUOR
  if (name == "VELQUOR") return VQ_TEST_VELQUOR;
#endif
  return nullptr;
}

}  // namespace vq::testing
