#pragma once
// velquor-tool as a process beside the test (its output read as it comes, signals, its exit
// status), simulated meters on pseudo-terminals with the --port and --meter arguments for them,
// and file names in the temporary folder. Used by the tests that run `log`.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimOptions.h"
#include "sim/SimulatedMeter.h"

namespace vq::testing {

// A velquor-tool process with its output collected (stdout and stderr together). With
// `fileSizeLimit` it may write no file past that many bytes (a full disk; SIGXFSZ ignored unless
// `keepSigxfsz`, as a shell's ulimit -f leaves it);
// `env` holds NAME=VALUE settings for its environment.
class ToolProcess {
  using Clock = std::chrono::steady_clock;

 public:
  explicit ToolProcess(std::vector<std::string> args, rlim_t fileSizeLimit = RLIM_INFINITY,
                       const std::vector<std::string>& env = {}, bool keepSigxfsz = false) {
    const char* tool = std::getenv("VELQUOR_TOOL");
    if (tool == nullptr) {
      ADD_FAILURE() << "VELQUOR_TOOL is not set";
      return;
    }
    args.insert(args.begin(), tool);
    // Everything the child needs is made here: the test has threads (the simulated meters), and
    // a fork of such a process may call no allocator before exec, or it can hang on a lock that
    // another thread held at the fork.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Never the user's own profile: the run starts from the defaults and its arguments.
    std::vector<std::string> ownEnv = {"TZ=UTC", "XDG_CONFIG_HOME=/nonexistent/velquor-log-test"};
    ownEnv.insert(ownEnv.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry(*e);
      const std::string_view name = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const std::string& own : ownEnv)
        replaced = replaced || std::string_view(own).substr(0, own.find('=')) == name;
      if (!replaced) envp.push_back(*e);
    }
    for (std::string& own : ownEnv) envp.push_back(own.data());
    envp.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      dup2(fds[1], 2);
      ::close(fds[0]);
      ::close(fds[1]);
      if (fileSizeLimit != RLIM_INFINITY) {
        if (!keepSigxfsz) ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = fileSizeLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    ::close(fds[1]);
    out_ = fds[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
  }
  ~ToolProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  // Reads output until `text` has appeared; false after `seconds`.
  bool waitFor(const std::string& text, int seconds = 30) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (output_.find(text) == std::string::npos) {
      if (Clock::now() > end || !readSome(100)) return output_.find(text) != std::string::npos;
    }
    return true;
  }
  // Waits for the process to end; its exit status, or -1 when it did not end within `seconds`.
  int finish(int seconds = 60) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      readSome(50);
      int raw = 0;
      if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        exited_ = true;
        while (readSome(0)) {
        }
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      }
    }
    return -1;
  }
  void signal(int sig) { kill(pid_, sig); }
  // Stops reading: the process's output is then a pipe without a reader.
  void closeOutput() {
    ::close(out_);
    out_ = -1;
  }
  const std::string& output() const { return output_; }

 private:
  bool readSome(int timeoutMs) {
    if (out_ < 0) {
      poll(nullptr, 0, timeoutMs);
      return false;
    }
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return true;
    char buf[4096];
    const ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string output_;
};

struct Meters {
  std::vector<std::unique_ptr<SimulatedMeter>> sims;
  std::vector<std::string> args;  // --port and --meter for each

  void add(int port, const std::string& options) {
    SimOptions o;
    std::string error;
    ASSERT_TRUE(parseSimOptions(options, o, error)) << error;
    auto sim = std::make_unique<SimulatedMeter>(o);
    ASSERT_TRUE(sim->start(error)) << error;
    args.insert(args.end(), {"--port", std::to_string(port) + "=" + sim->path(), "--meter",
                             std::to_string(port) + "=" + std::to_string(o.meterType)});
    sims.push_back(std::move(sim));
  }
};

inline std::string tempFile(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  return std::string(base != nullptr ? base : "/tmp") + "/vqlog-" + std::to_string(getpid()) + "-" +
         name;
}

}  // namespace vq::testing
