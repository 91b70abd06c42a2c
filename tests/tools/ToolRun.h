#pragma once
// Runs the built velquor-tool (its path in VELQUOR_TOOL) through the shell and collects its output
// and exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace vq::testing {

struct ToolRun {
  std::string out;
  int status = -1;
};

inline std::string shellQuote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// velquor-tool with each argument quoted; `redirect` says where stderr goes ("2>&1": into the
// output), `prefix` stands before the command (e.g. "TZ=UTC").
inline ToolRun runTool(const std::vector<std::string>& args, const std::string& redirect = "2>&1",
                       const std::string& prefix = "") {
  const char* tool = std::getenv("VELQUOR_TOOL");
  if (tool == nullptr) {
    ADD_FAILURE() << "VELQUOR_TOOL is not set";
    return {};
  }
  std::string cmd = prefix.empty() ? std::string() : prefix + " ";
  cmd += shellQuote(tool);
  for (const std::string& a : args) cmd += " " + shellQuote(a);
  cmd += " " + redirect;
  ToolRun run;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "popen failed";
    return run;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// A recording's text in a temporary file, removed at the end.
class TempRecording {
 public:
  explicit TempRecording(const std::string& content) {
    char name[] = "/tmp/velquor-recording-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path_ = name;
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempRecording() { std::remove(path_.c_str()); }
  TempRecording(const TempRecording&) = delete;
  TempRecording& operator=(const TempRecording&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vq::testing
