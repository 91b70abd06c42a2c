#pragma once
// Paths that are not regular files, for the tests that check the program refuses them at once:
// a named pipe (an opener would wait for its other end), a device node, a folder. And a deadline
// that turns a hang into a failure: a call blocked on a FIFO is released by opening the FIFO's
// other end, so the suite goes on instead of hanging.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace vq::testing {

inline constexpr std::chrono::seconds kHangDeadline{5};

class OddFiles {
 public:
  OddFiles() {
    char name[] = "/tmp/vq-oddfiles-XXXXXX";
    if (mkdtemp(name)) dir_ = name;
  }
  ~OddFiles() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  OddFiles(const OddFiles&) = delete;
  OddFiles& operator=(const OddFiles&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string fifo(const std::string& name = "fifo") const {
    const std::string p = path(name);
    return ::mkfifo(p.c_str(), 0644) == 0 ? p : std::string();
  }
  // A private character device like /dev/null; "" when mknod is not permitted (not root).
  std::string nullDevice(const std::string& name = "null") const {
    const std::string p = path(name);
    return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? p : std::string();
  }
  std::string folder(const std::string& name = "folder") const {
    const std::string p = path(name);
    return ::mkdir(p.c_str(), 0755) == 0 ? p : std::string();
  }
  std::string file(const std::string& name, const std::string& content) const {
    const std::string p = path(name);
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  std::string dir_;
};

// Runs `call` and waits at most kHangDeadline. When it has not returned by then, the FIFO's other
// end is opened (which ends a wait in open(2)) and kept open until the call returns; false then.
template <typename Call>
bool returnsWithoutWaitingOn(const std::string& fifo, Call call) {
  std::packaged_task<void()> task(std::move(call));
  std::future<void> done = task.get_future();
  std::thread worker(std::move(task));
  const bool inTime = done.wait_for(kHangDeadline) == std::future_status::ready;
  int release = -1;
  if (!inTime) release = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  worker.join();
  if (release >= 0) ::close(release);
  return inTime;
}

}  // namespace vq::testing
