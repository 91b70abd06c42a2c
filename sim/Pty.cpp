/*
 * Opens and closes a raw pseudo-terminal pair, and sets and removes symbolic links by path. open
 * fills the members once the pair is ready, so a failed open leaves the object closed; close can
 * be repeated and also runs at the start of open and in the destructor. The link functions keep no
 * record of links made: they go by what the path holds when called.
 */
#include "sim/Pty.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "platform/SystemError.h"

namespace vq {
namespace {

void makeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  // CLOCAL ignores the modem control lines and CREAD enables the receiver; VMIN 1 with VTIME 0
  // lets a blocking read wait for its first byte without a timeout.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
}

std::string readLinkTarget(const std::string& link) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

}  // namespace

Pty::~Pty() { close(); }

bool Pty::open(std::string& error) {
  close();
  int master = -1;
  int slave = -1;
  char name[PATH_MAX] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    error = std::string("cannot open a pseudo-terminal: ") + platform::errnoText(errno);
    return false;
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // Echo or line editing on the slave would send the meter's own frames back to it as polls.
  makeRaw(slave);
  makeRaw(master);
  master_ = master;
  slave_ = slave;
  slavePath_ = name;
  return true;
}

int Pty::unread() const {
  // Asked of the slave, whose input queue holds what the master wrote; 0 also stands for a closed
  // pair or a failed ioctl.
  int n = 0;
  return slave_ >= 0 && ioctl(slave_, FIONREAD, &n) == 0 ? n : 0;
}

void Pty::close() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = -1;
  slave_ = -1;
  slavePath_.clear();
}

bool pointLink(const std::string& link, const std::string& target, std::string& error) {
  struct stat st {};
  if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    error = "\"" + link + "\" exists and is not a symbolic link; not replacing it";
    return false;
  }
  // Process id and counter keep temporary names apart between processes and threads. The name lies
  // beside link, so that rename stays within one directory and can swap the link atomically.
  static std::atomic<unsigned> counter{0};
  const std::string temp =
      link + ".vqsim" + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1));
  unlink(temp.c_str());
  if (symlink(target.c_str(), temp.c_str()) != 0) {
    error = "cannot create the link \"" + link + "\": " + platform::errnoText(errno);
    return false;
  }
  if (rename(temp.c_str(), link.c_str()) != 0) {
    error = "cannot create the link \"" + link + "\": " + platform::errnoText(errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

void removeLink(const std::string& link, const std::string& target) {
  struct stat st {};
  if (lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
  // A link that has since been pointed elsewhere stays.
  if (!target.empty() && readLinkTarget(link) != target) return;
  unlink(link.c_str());
}

}  // namespace vq
