#include "platform/PosixSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/TimeoutRules.h"

namespace vq::platform {

namespace {

// More than any reader asks for at once; when nobody reads for long, the oldest bytes go so
// that the newest data stay visible.
constexpr std::size_t kInputLimit = 64 * 1024;

// ---- termios, one setting each -------------------------------------------------------------

void setRawMode(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IUCLC | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
}

// Non-blocking reads then give EAGAIN when nothing is there and 0 only on hang-up.
void setReadReturn(termios& t) {
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// The line needs no carrier and no DSR: meters drive none of the modem inputs.
void setLocalReceiver(termios& t) { t.c_cflag |= CLOCAL | CREAD; }

void setNoFlowControl(termios& t) {
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
}

bool setBaud(termios& t, uint32_t baud) {
  speed_t speed;
  switch (baud) {
    case 300:
      speed = B300;
      break;
    case 600:
      speed = B600;
      break;
    case 1200:
      speed = B1200;
      break;
    case 2400:
      speed = B2400;
      break;
    case 4800:
      speed = B4800;
      break;
    case 9600:
      speed = B9600;
      break;
    case 19200:
      speed = B19200;
      break;
    case 38400:
      speed = B38400;
      break;
    case 57600:
      speed = B57600;
      break;
    case 115200:
      speed = B115200;
      break;
    default:
      return false;
  }
  return cfsetispeed(&t, speed) == 0 && cfsetospeed(&t, speed) == 0;
}

bool setDataBits(termios& t, int bits) {
  tcflag_t size;
  switch (bits) {
    case 5:
      size = CS5;
      break;
    case 6:
      size = CS6;
      break;
    case 7:
      size = CS7;
      break;
    case 8:
      size = CS8;
      break;
    default:
      return false;
  }
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | size;
  return true;
}

bool setStopBits(termios& t, int bits) {
  if (bits != 1 && bits != 2) return false;
  if (bits == 2) {
    t.c_cflag |= CSTOPB;
  } else {
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  }
  return true;
}

// Parity errors are neither checked nor marked: a bad byte reaches the decoder as it came.
void setParity(termios& t, Parity parity) {
  t.c_iflag &= ~static_cast<tcflag_t>(INPCK | IGNPAR | PARMRK);
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
  if (parity == Parity::Odd) t.c_cflag |= PARENB | PARODD;
  if (parity == Parity::Even) t.c_cflag |= PARENB;
}

bool buildTermios(termios& t, const LineProfile& profile) {
  setRawMode(t);
  setReadReturn(t);
  setLocalReceiver(t);
  setNoFlowControl(t);
  setParity(t, profile.parity);
  return setBaud(t, profile.baud) && setDataBits(t, profile.dataBits) &&
         setStopBits(t, profile.stopBits);
}

// Devices without modem lines or break control (pseudo-terminals) refuse these ioctls so.
bool notSupported(int error) { return error == ENOTTY || error == EINVAL; }

bool hasModemLines(int fd) {
  int bits = 0;
  return ioctl(fd, TIOCMGET, &bits) == 0 || !notSupported(errno);
}

bool sameApartFromFraming(const termios& a, const termios& b) {
  const tcflag_t framing = CSIZE | PARENB | PARODD;
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         (a.c_cflag & ~framing) == (b.c_cflag & ~framing) && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME];
}

// 0 or errno. The C library reports EINVAL when the driver has changed the data bits or the
// parity it was given. A pseudo-terminal always does (8 bits, no parity), and it has no line
// where they would matter; a real line that cannot take the profile is refused.
int applyTermios(int fd, const termios& wanted) {
  if (tcsetattr(fd, TCSANOW, &wanted) == 0) return 0;
  const int error = errno;
  if (error != EINVAL) return error;
  termios got{};
  if (tcgetattr(fd, &got) != 0 || !sameApartFromFraming(got, wanted) || hasModemLines(fd)) {
    return error;
  }
  return 0;
}

IoResult result(IoStatus status, std::size_t count, int error = 0) {
  return {status, count, error};
}

}  // namespace

// ---- lifetime of the descriptors -------------------------------------------------------------

PosixSerialPort::PosixSerialPort(int fd, int wakeFd, const termios& original)
    : io_(fd, wakeFd), original_(original) {}

PosixSerialPort::~PosixSerialPort() { close(); }

void PosixSerialPort::interrupt() { io_.interrupt(); }

void PosixSerialPort::close() {
  io_.close([this](int fd) {
    // Pending output is at most a poll byte nobody waits for; under the restored settings (maybe
    // with flow control) close would wait for it to drain.
    tcflush(fd, TCOFLUSH);
    tcsetattr(fd, TCSANOW, &original_);
    // The exclusive mark can outlive our descriptor (a pseudo-terminal whose other side stays
    // open).
    ioctl(fd, TIOCNXCL);
  });
}

// ---- input queue -----------------------------------------------------------------------------

// Moves what the device holds into the input queue. 0, or errno (EIO for a hang-up).
int PosixSerialPort::pullAvailable() {
  uint8_t chunk[4096];  // a terminal's whole input buffer
  const uint8_t eventChar = eventChar_;
  for (;;) {
    const ssize_t n = ::read(io_.fd(), chunk, sizeof chunk);
    if (n > 0) {
      const auto got = static_cast<std::size_t>(n);
      noteRuns(chunk, got, eventChar);
      input_.insert(input_.end(), chunk, chunk + got);
      if (input_.size() > kInputLimit) {
        input_.erase(input_.begin(),
                     input_.begin() + static_cast<std::ptrdiff_t>(input_.size() - kInputLimit));
      }
      // A terminal's read hands over everything it holds up to the size asked for: a short one
      // has emptied it, and asking again would only fetch EAGAIN. Bytes that come meanwhile wake
      // the next poll.
      if (got < sizeof chunk) return 0;
      continue;
    }
    if (n == 0) return noteFailure(EIO);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return noteFailure(errno);
  }
}

void PosixSerialPort::noteRuns(const uint8_t* bytes, std::size_t count, uint8_t eventChar) {
  pulled_ += count;
  const uint8_t* from = bytes;
  const uint8_t* const end = bytes + count;
  while (const void* found = std::memchr(from, eventChar, static_cast<std::size_t>(end - from))) {
    const auto* at = static_cast<const uint8_t*>(found);
    eventCharSeen_ = true;
    if (anchored_) {
      runs_[nextRun_] = sinceEvent_ + static_cast<std::size_t>(at - from) + 1;
      nextRun_ = (nextRun_ + 1) % runs_.size();
      knownRuns_ = std::min(knownRuns_ + 1, runs_.size());
    }
    anchored_ = true;
    sinceEvent_ = 0;
    from = at + 1;
  }
  sinceEvent_ += static_cast<std::size_t>(end - from);
}

void PosixSerialPort::forgetRuns() {
  anchored_ = false;
  sinceEvent_ = 0;
  knownRuns_ = 0;
}

std::optional<PosixSerialPort::Clock::time_point> PosixSerialPort::frameEndLook(
    uint64_t pulledBefore) const {
  // Only once the line has begun a frame, and while bytes still come.
  if (!anchored_ || knownRuns_ == 0 || sinceEvent_ == 0 || pulled_ == pulledBefore) return {};
  // The shortest of the last runs: a frame that came with line noise before it must not make the
  // next one's wait end late.
  const std::size_t shortest =
      *std::min_element(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(knownRuns_));
  if (sinceEvent_ + kEventLookAhead >= shortest) return {};
  // Half a character into the time of the end character: the byte before it has come, and the
  // end character itself is then waited for as it comes.
  const auto skipped = static_cast<int64_t>(std::min(shortest - sinceEvent_ - 1, kEventSleepLimit));
  const Clock::duration rest = characterTime() * skipped + characterTime() / 2;
  if (rest <= Clock::duration::zero()) return {};
  return Clock::now() + rest;
}

int PosixSerialPort::noteFailure(int error) {
  if (error == EIO || error == ENXIO || error == ENODEV) {
    int none = 0;
    lost_.compare_exchange_strong(none, error);
  }
  return error;
}

std::size_t PosixSerialPort::takeInput(uint8_t* buffer, std::size_t count) {
  const std::size_t n = std::min(count, input_.size());
  const auto end = input_.begin() + static_cast<std::ptrdiff_t>(n);
  std::copy(input_.begin(), end, buffer);
  input_.erase(input_.begin(), end);
  return n;
}

void PosixSerialPort::watchEventChar() { eventCharSeen_ = false; }

std::size_t PosixSerialPort::bytesInInputQueue() {
  PortDescriptors::Use use(io_);
  if (!use) return 0;
  std::lock_guard lock(inputMutex_);
  pullAvailable();  // a failure shows in the next read
  return input_.size();
}

int PosixSerialPort::drainInput() {
  const int breakError = clearBreak();
  PortDescriptors::Use use(io_);
  if (!use) return EBADF;
  std::lock_guard lock(inputMutex_);
  const int error = tcflush(io_.fd(), TCIFLUSH) == 0 ? 0 : errno;
  const int pullError = pullAvailable();
  input_.clear();
  eventCharSeen_ = false;
  forgetRuns();
  return breakError != 0 ? breakError : error != 0 ? error : pullError;
}

int PosixSerialPort::discardInput() {
  PortDescriptors::Use use(io_);
  if (!use) return EBADF;
  std::lock_guard lock(inputMutex_);
  const int error = tcflush(io_.fd(), TCIFLUSH) == 0 ? 0 : errno;
  input_.clear();
  eventCharSeen_ = false;
  // The next byte begins the answer to the poll that follows; the run lengths learned still hold.
  anchored_ = true;
  sinceEvent_ = 0;
  return error;
}

// ---- reading ---------------------------------------------------------------------------------

IoResult PosixSerialPort::read(uint8_t* buffer, std::size_t count) {
  PortDescriptors::Use use(io_);
  if (!use) return result(IoStatus::Failed, 0, EBADF);
  std::lock_guard lock(inputMutex_);
  if (io_.interrupted()) return result(IoStatus::Interrupted, 0);
  ReadTimeouts rules;
  {
    std::lock_guard settings(settingsMutex_);
    rules = timeouts_.read;
  }
  const auto start = Clock::now();
  if (count == 0) return result(IoStatus::Complete, 0);

  int error = pullAvailable();
  std::size_t got = takeInput(buffer, count);
  if (got == count) return result(IoStatus::Complete, got);
  if (error != 0) return result(IoStatus::Failed, got, error);
  if (returnsAtOnce(rules)) return result(IoStatus::TimedOut, got);
  if (waitsForFirstByte(rules)) {
    if (got > 0) return result(IoStatus::TimedOut, got);
    return readWaitingForFirstByte(buffer, count, start, rules.totalConstant);
  }

  const Deadline total =
      deadlineAfter(start, totalMs(rules.totalMultiplier, rules.totalConstant, count));
  auto lastByte = start;
  // Bytes just taken: the rest of their frame is most likely on its way.
  bool arriving = got > 0;
  for (;;) {
    if (arriving) {
      arriving = false;
      // The rest at the line's speed, and half a character for its last byte to be late.
      const Clock::duration character = characterTime();
      Clock::duration rest = character * static_cast<int64_t>(count - got) + character / 2;
      if (rules.interval != 0)
        rest = std::min<Clock::duration>(rest, std::chrono::milliseconds(rules.interval));
      Clock::time_point until = Clock::now() + rest;
      if (total) until = std::min(until, *total);
      if (!io_.settle(until)) return result(IoStatus::Interrupted, got);
    } else {
      Deadline deadline = total;
      if (rules.interval != 0 && got > 0) {
        const Deadline gap = deadlineAfter(lastByte, rules.interval);
        if (gap && (!deadline || *gap < *deadline)) deadline = gap;
      }
      if (passed(deadline)) return result(IoStatus::TimedOut, got);
      switch (io_.waitFor(POLLIN, deadline, error)) {
        case PortDescriptors::Wake::Interrupted:
          return result(IoStatus::Interrupted, got);
        case PortDescriptors::Wake::Failed:
          return result(IoStatus::Failed, got, error);
        case PortDescriptors::Wake::TimedOut:
          continue;
        case PortDescriptors::Wake::Ready:
          break;
      }
    }
    error = pullAvailable();
    const std::size_t more = takeInput(buffer + got, count - got);
    if (more > 0) {
      got += more;
      lastByte = Clock::now();
      arriving = true;
    }
    if (got == count) return result(IoStatus::Complete, got);
    if (error != 0) return result(IoStatus::Failed, got, error);
  }
}

PosixSerialPort::Clock::duration PosixSerialPort::characterTime() const {
  return std::chrono::microseconds(characterMicros_.load());
}

IoResult PosixSerialPort::readWaitingForFirstByte(uint8_t* buffer, std::size_t count,
                                                  Clock::time_point start, uint32_t limitMs) {
  const Deadline deadline = deadlineAfter(start, limitMs);
  for (;;) {
    if (passed(deadline)) return result(IoStatus::TimedOut, 0);
    int error = 0;
    switch (io_.waitFor(POLLIN, deadline, error)) {
      case PortDescriptors::Wake::Interrupted:
        return result(IoStatus::Interrupted, 0);
      case PortDescriptors::Wake::Failed:
        return result(IoStatus::Failed, 0, error);
      case PortDescriptors::Wake::TimedOut:
        continue;
      case PortDescriptors::Wake::Ready:
        break;
    }
    error = pullAvailable();
    const std::size_t got = takeInput(buffer, count);
    if (got == count) return result(IoStatus::Complete, got);
    if (error != 0) return result(IoStatus::Failed, got, error);
    if (got > 0) return result(IoStatus::TimedOut, got);
  }
}

IoResult PosixSerialPort::waitForEventChar(std::chrono::milliseconds limit) {
  PortDescriptors::Use use(io_);
  if (!use) return result(IoStatus::Failed, 0, EBADF);
  std::lock_guard lock(inputMutex_);
  if (io_.interrupted()) return result(IoStatus::Interrupted, 0);
  const Deadline deadline =
      limit == kNoLimit ? Deadline{}
                        : Deadline{Clock::now() + std::max(limit, std::chrono::milliseconds(0))};
  for (;;) {
    const uint64_t pulledBefore = pulled_;
    int error = pullAvailable();
    if (eventCharSeen_.exchange(false)) return result(IoStatus::Complete, 0);
    if (error != 0) return result(IoStatus::Failed, 0, error);
    if (passed(deadline)) return result(IoStatus::TimedOut, 0);
    if (std::optional<Clock::time_point> look = frameEndLook(pulledBefore)) {
      if (deadline) look = std::min(*look, *deadline);
      if (!io_.settle(*look)) return result(IoStatus::Interrupted, 0);
      continue;
    }
    switch (io_.waitFor(POLLIN, deadline, error)) {
      case PortDescriptors::Wake::Interrupted:
        return result(IoStatus::Interrupted, 0);
      case PortDescriptors::Wake::Failed:
        return result(IoStatus::Failed, 0, error);
      case PortDescriptors::Wake::TimedOut:
      case PortDescriptors::Wake::Ready:
        break;
    }
  }
}

// ---- writing ---------------------------------------------------------------------------------

IoResult PosixSerialPort::write(const uint8_t* data, std::size_t count) {
  PortDescriptors::Use use(io_);
  if (!use) return result(IoStatus::Failed, 0, EBADF);
  std::lock_guard lock(writeMutex_);
  if (io_.interrupted()) return result(IoStatus::Interrupted, 0);
  WriteTimeouts rules;
  {
    std::lock_guard settings(settingsMutex_);
    rules = timeouts_.write;
  }
  const Deadline deadline =
      deadlineAfter(Clock::now(), totalMs(rules.totalMultiplier, rules.totalConstant, count));
  return io_.writeAll(
      data, count, deadline,
      [this](const uint8_t* bytes, std::size_t n) { return ::write(io_.fd(), bytes, n); },
      [this](int error) { return noteFailure(error); });
}

// ---- configuration ---------------------------------------------------------------------------

int PosixSerialPort::setModemLine(int line, bool on) {
  PortDescriptors::Use use(io_);
  if (!use) return EBADF;
  int bits = line;
  if (ioctl(io_.fd(), on ? TIOCMBIS : TIOCMBIC, &bits) == 0) return 0;
  return notSupported(errno) ? 0 : errno;
}

int PosixSerialPort::setDtr(bool on) { return setModemLine(TIOCM_DTR, on); }
int PosixSerialPort::setRts(bool on) { return setModemLine(TIOCM_RTS, on); }

int PosixSerialPort::clearBreak() {
  PortDescriptors::Use use(io_);
  if (!use) return EBADF;
  if (ioctl(io_.fd(), TIOCCBRK) == 0) return 0;
  return notSupported(errno) ? 0 : errno;
}

int PosixSerialPort::setTimeouts(const Timeouts& timeouts) {
  PortDescriptors::Use use(io_);
  if (!use) return EBADF;
  std::lock_guard settings(settingsMutex_);
  timeouts_ = timeouts;
  return 0;
}

ConfigureResult PosixSerialPort::configure(const LineSettings& settings) {
  PortDescriptors::Use use(io_);
  if (!use) return {ConfigureStep::LineOptions, EBADF};

  termios t{};
  if (tcgetattr(io_.fd(), &t) != 0) return {ConfigureStep::LineOptions, errno};
  if (!buildTermios(t, settings.profile)) return {ConfigureStep::LineOptions, EINVAL};
  if (int e = applyTermios(io_.fd(), t)) return {ConfigureStep::LineOptions, e};
  eventChar_ = settings.eventChar;
  eventCharSeen_ = false;
  {
    std::lock_guard lock(inputMutex_);
    forgetRuns();
  }
  {
    const LineProfile& line = settings.profile;
    const int64_t bits = 1 + line.dataBits + (line.parity == Parity::None ? 0 : 1) + line.stopBits;
    characterMicros_ = line.baud > 0 ? bits * 1000000 / line.baud : 0;
  }
  if (int e = setDtr(settings.dtrOn)) return {ConfigureStep::LineOptions, e};
  if (int e = setRts(settings.rtsOn)) return {ConfigureStep::LineOptions, e};

  // The kernel sizes its own queues; ours grows as needed, so the sizes are only checked.
  if (settings.inQueueSize == 0 || settings.outQueueSize == 0) {
    return {ConfigureStep::QueueSizes, EINVAL};
  }

  const bool rts = settings.modemLineAction == ModemLineAction::SetRts;
  if (int e = setRts(rts)) return {ConfigureStep::ModemLines, e};

  if (int e = setTimeouts(settings.timeouts)) return {ConfigureStep::Timeouts, e};
  return {};
}

// ---- opening ---------------------------------------------------------------------------------

namespace {

SystemError openError(int number, const std::string& path) {
  SystemError error = systemError(number, path);
  // A folder, a plain file or /dev/zero fails the open or the first terminal call in one of
  // these ways: all of them are paths that are no serial device.
  if (number == EISDIR || number == EINVAL) error.code = ErrorCode::NotATerminal;
  return error;
}

}  // namespace

PortOpenResult openPort(const std::string& path) {
  if (path.empty()) return {nullptr, openError(ENOENT, path)};
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {nullptr, openError(errno, path)};
  const auto fail = [fd, &path](int error) {
    ::close(fd);
    return PortOpenResult{nullptr, openError(error, path)};
  };
  termios original{};
  if (tcgetattr(fd, &original) != 0) return fail(errno);
  // TIOCEXCL does not hold root back; the lock does, and other careful programs take it too.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return fail(EBUSY);
  if (ioctl(fd, TIOCEXCL) != 0) return fail(errno);
  const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) {
    ioctl(fd, TIOCNXCL);
    return fail(errno);
  }
  return {std::make_shared<PosixSerialPort>(fd, wakeFd, original), {}};
}

}  // namespace vq::platform
