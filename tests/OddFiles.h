#pragma once
// Paths that are not regular files, for the tests that check the program refuses them at once:
// a named pipe (an opener would wait for its other end), a device node, a folder. And a deadline
// that turns a hang into a failure: a call blocked on a FIFO is released by opening the FIFO's
// other end, so the suite goes on instead of hanging.
//
// Threads: FifoWatch runs its own watcher thread; everything else is for the test's thread.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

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

// Watches a call made on this thread (a Qt program's run): once kHangDeadline has passed and the
// watch is still alive, the FIFO's other end is opened and closed again and again, which ends a
// wait in open(2) and then lets a read see the end of the pipe. fired() says whether it had to.
class FifoWatch {
 public:
  explicit FifoWatch(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { watch(); }) {}
  ~FifoWatch() { stop(); }
  FifoWatch(const FifoWatch&) = delete;
  FifoWatch& operator=(const FifoWatch&) = delete;

  // Ends the watch; true when the call had to be released.
  bool stop() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, kHangDeadline, [this] { return done_; })) return;
    fired_ = true;
    while (!done_) {
      const int fd = ::open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; });
    }
  }

  std::string fifo_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;
};

// Runs `call` on a thread of its own under a FifoWatch; false when it had to be released.
template <typename Call>
bool returnsWithoutWaitingOn(const std::string& fifo, Call call) {
  FifoWatch watch(fifo);
  std::thread worker(std::move(call));
  worker.join();
  return !watch.stop();
}

}  // namespace vq::testing
