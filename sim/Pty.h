#pragma once
// One pseudo-terminal pair for a simulated meter: the master side is the meter's end of the cable,
// the slave path is what the program opens. The slave is kept open here as well, so that the
// terminal lives (and keeps what was sent) while the program closes and reopens it.
// Owned by one SimulatedMeter; not thread-safe.

#include <string>

namespace vq {

class Pty {
 public:
  Pty() = default;
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Opens a new pair, both sides raw, the master non-blocking. False with `error` on failure.
  bool open(std::string& error);
  void close();

  bool isOpen() const { return master_ >= 0; }
  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }
  // Bytes sent to the program that it has not read yet.
  int unread() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

// Makes `link` a symbolic link to `target`, replacing an older link in one step so that a reader
// never finds the path missing. Anything at `link` that is not a symbolic link is left alone and
// reported.
bool pointLink(const std::string& link, const std::string& target, std::string& error);

// Removes `link` if it is a symbolic link to `target` (any target when `target` is empty).
void removeLink(const std::string& link, const std::string& target = {});

}  // namespace vq
