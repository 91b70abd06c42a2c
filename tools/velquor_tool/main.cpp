#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/velquor_tool/Command.h"

namespace vq::tool {
namespace {
std::vector<CommandInfo>& registry() {
  static std::vector<CommandInfo> commands;
  return commands;
}
}  // namespace

CommandRegistrar::CommandRegistrar(CommandInfo info) { registry().push_back(info); }

int usageError(const char* usage) {
  std::fprintf(stderr, "usage: velquor-tool %s\n", usage);
  return 2;
}
}  // namespace vq::tool

int main(int argc, char** argv) {
  using namespace vq::tool;
  if (argc >= 2) {
    for (const CommandInfo& c : registry()) {
      if (std::strcmp(argv[1], c.name) == 0) {
        return c.run(std::vector<std::string>(argv + 2, argv + argc));
      }
    }
  }
  std::fprintf(stderr, "usage: velquor-tool COMMAND ARGS...  (commands:");
  for (const CommandInfo& c : registry()) std::fprintf(stderr, " %s", c.name);
  std::fprintf(stderr, ")\n");
  for (const CommandInfo& c : registry()) std::fprintf(stderr, "  velquor-tool %s\n", c.usage);
  return 2;
}
