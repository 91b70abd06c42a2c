/*
 * Answers poll bytes or streams frames on the master side of a pseudo-terminal from one worker
 * thread. run() alternates between handleRequests(), which closes or reopens the terminal, and
 * serveOnce(), which sends a queued screen block or waits for a poll or the next streaming time
 * and then sends frames. Other threads leave requests and screens under mutex_, then write to an
 * eventfd that ends the worker's poll(); disappear() and reappear() also wait on changed_ for the
 * outcome. Writes and pauses check interrupted(), so a stop or an unplug cuts them short.
 */
#include "sim/SimulatedMeter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/Tables.h"
#include "sim/FrameBuilder.h"
#include "sim/MeterTraits.h"

namespace vq {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Members initialise in declaration order, so meterType_ is read from options before source_ takes
// them by move.
SimulatedMeter::SimulatedMeter(SimOptions options, std::string linkPath)
    : linkPath_(std::move(linkPath)),
      meterType_(options.meterType),
      source_(std::move(options)),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SimulatedMeter::~SimulatedMeter() {
  stop();
  // The worker polls this descriptor until stop() has joined it, so the close comes last.
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void SimulatedMeter::setPathListener(std::function<void(const std::string&)> listener) {
  listener_ = std::move(listener);
}

bool SimulatedMeter::start(std::string& error) {
  std::lock_guard<std::mutex> life(lifecycle_);
  if (thread_.joinable()) return true;
  // The worker dereferences meterTraits() without a check, so an unknown type has to be turned
  // away here.
  if (meterTraits(meterType_) == nullptr) {
    error = "unknown meter type " + std::to_string(meterType_);
    return false;
  }
  if (wakeFd_ < 0) {
    error = "cannot create an event descriptor";
    return false;
  }
  drainWake();
  // Opening before the thread exists lets the caller get the error and keeps pty_ to one thread at
  // a time.
  if (!openTerminal(error)) return false;
  stopRequested_ = false;
  running_ = true;
  // A silence configured from frame 0 has to begin before the first poll can be answered.
  maybeStartSilence();
  thread_ = std::thread([this] { run(); });
  return true;
}

void SimulatedMeter::stop() {
  std::lock_guard<std::mutex> life(lifecycle_);
  if (thread_.joinable()) {
    {
      // Setting the flag under mutex_ keeps a waiter in disappear() or reappear() from testing its
      // condition just before the change and then missing the notification.
      std::lock_guard<std::mutex> lock(mutex_);
      stopRequested_ = true;
    }
    changed_.notify_all();
    wake();
    thread_.join();
  }
  running_ = false;
  closeTerminal();
}

std::string SimulatedMeter::devicePath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return deviceCopy_;
}

std::string SimulatedMeter::path() const { return linkPath_.empty() ? devicePath() : linkPath_; }

bool SimulatedMeter::present() const { return present_.load(); }

void SimulatedMeter::setOptions(const SimOptions& options) {
  SimOptions o = options;
  // The type is fixed for the object's lifetime. The frame count lives in frames_, outside
  // source_, so replacing the source does not restart the numbering.
  o.meterType = meterType_;
  std::lock_guard<std::mutex> lock(mutex_);
  source_ = FrameSource(std::move(o));
}

SimOptions SimulatedMeter::options() const { return optionsCopy(); }

SimOptions SimulatedMeter::optionsCopy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return source_.options();
}

void SimulatedMeter::setSilent(bool silent) {
  forcedSilent_ = silent;
  wake();
}

void SimulatedMeter::disappear() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!running_ || !present_) return;
  disappearRequest_ = true;
  // interrupted() reads this atomic without the lock, which breaks off a write or pause in
  // progress; disappearRequest_ is what the wait below watches.
  disappearPending_ = true;
  wake();
  changed_.wait(lock, [this] { return !disappearRequest_ || stopRequested_; });
}

bool SimulatedMeter::reappear() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!running_) return false;
  if (present_) return true;
  reappearRequest_ = true;
  wake();
  // The wait releases mutex_ so that handleRequests() can take it. A stop also ends it, because
  // the worker may leave run() without serving the request.
  changed_.wait(lock, [this] { return !reappearRequest_ || stopRequested_; });
  return reappearOk_ && !stopRequested_;
}

void SimulatedMeter::sendScreen() { sendScreen(screenPattern(optionsCopy().screen)); }

void SimulatedMeter::sendScreen(const ScreenImage& image) {
  if (const MeterRow* row = meterRow(meterType_); row == nullptr || !row->sendsScreens) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    screenQueue_.push_back(image);
  }
  wake();
}

void SimulatedMeter::wake() {
  const uint64_t one = 1;
  // Several wakes add up to one readable state. The write can be refused for a full counter, but
  // the descriptor is readable then anyway.
  ssize_t n = ::write(wakeFd_, &one, sizeof one);
  (void)n;
}

void SimulatedMeter::drainWake() {
  uint64_t count = 0;
  // One read takes the whole count and resets it; with nothing pending the non-blocking descriptor
  // returns at once.
  ssize_t n = ::read(wakeFd_, &count, sizeof count);
  (void)n;
}

bool SimulatedMeter::interrupted() const { return stopRequested_ || disappearPending_; }

bool SimulatedMeter::pause(microseconds duration) {
  // The deadline is absolute, so an unrelated wake does not lengthen the pause: 20 ms interrupted
  // after 5 ms goes on for the remaining 15.
  const Clock::time_point deadline = Clock::now() + duration;
  while (!interrupted()) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
    if (left.count() <= 0) return true;
    timespec ts{static_cast<time_t>(left.count() / 1000000000),
                static_cast<long>(left.count() % 1000000000)};
    pollfd p{wakeFd_, POLLIN, 0};
    // An undrained wake would make ppoll() return at once again and turn the loop into a spin.
    if (ppoll(&p, 1, &ts, nullptr) > 0) drainWake();
  }
  return false;
}

bool SimulatedMeter::writeAll(const char* data, size_t size) {
  while (size > 0) {
    if (interrupted()) return false;
    const ssize_t n = ::write(pty_.master(), data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    // Nobody reads the slave side and its input queue is full: wait, but stay stoppable.
    pollfd p[2] = {{pty_.master(), POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
    if (poll(p, 2, -1) > 0 && (p[1].revents & POLLIN)) drainWake();
  }
  return true;
}

bool SimulatedMeter::writeBytes(const std::string& bytes, bool paced) {
  if (!paced) return writeAll(bytes.data(), bytes.size());
  // Bytes leave at the line's speed, in chunks of about 5 ms so that slow lines go byte by byte.
  const double byteMs = meterTraits(meterType_)->byteMs;
  // At 1 ms a byte, 14 bytes go as 5, 5 and 4 with pauses of 5, 5 and 4 ms. At 20 ms a byte the
  // quotient 0.25 rounds to 0, and the minimum of 1 keeps the loop advancing.
  const size_t chunk = std::max<size_t>(1, static_cast<size_t>(std::lround(5.0 / byteMs)));
  for (size_t pos = 0; pos < bytes.size(); pos += chunk) {
    const size_t n = std::min(chunk, bytes.size() - pos);
    if (!writeAll(bytes.data() + pos, n)) return false;
    if (!pause(microseconds(std::lround(static_cast<double>(n) * byteMs * 1000.0)))) return false;
  }
  return true;
}

bool SimulatedMeter::writeCounted(const std::string& bytes, bool paced,
                                  std::atomic<uint64_t>& counter) {
  // Counted before the last byte goes out, so that whoever has received it sees the count.
  if (bytes.empty()) {
    // size() - 1 would wrap around for an empty string, so it is counted without a write.
    ++counter;
    return true;
  }
  if (!writeBytes(bytes.substr(0, bytes.size() - 1), paced)) return false;
  ++counter;
  if (writeBytes(bytes.substr(bytes.size() - 1), paced)) return true;
  --counter;
  return false;
}

std::vector<std::chrono::system_clock::time_point> SimulatedMeter::frameTimes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return frameTimes_;
}

void SimulatedMeter::readPolls() {
  char buf[256];
  for (;;) {
    const ssize_t n = ::read(pty_.master(), buf, sizeof buf);
    if (n <= 0) return;
    const uint64_t polls = static_cast<uint64_t>(std::count(buf, buf + n, 'D'));
    polls_ += polls;
    // A streaming meter counts the poll bytes it sees but owes no answer to them.
    if (meterTraits(meterType_)->polled) pendingPolls_ += polls;
  }
}

void SimulatedMeter::maybeStartSilence() {
  if (silence_ != Silence::Before) return;
  const SimOptions o = optionsCopy();
  // With silentAfter 3 the silence starts after three frames; with silentMs alone it starts at
  // frame 0; with both negative there is none. It happens once per object, since silence_ does not
  // go back to Before.
  const int after = o.silentAfter >= 0 ? o.silentAfter : (o.silentMs >= 0 ? 0 : -1);
  if (after < 0 || frames_ < static_cast<uint64_t>(after)) return;
  silence_ = Silence::Silent;
  if (o.silentMs >= 0) {
    silentUntil_ = Clock::now() + milliseconds(o.silentMs);
  } else {
    silentUntil_.reset();
  }
}

bool SimulatedMeter::silentNow() {
  if (forcedSilent_) return true;
  if (silence_ != Silence::Silent) return false;
  // No timer ends the silence; the first call after the deadline notices it. Without a deadline it
  // lasts for good.
  if (silentUntil_ && Clock::now() >= *silentUntil_) {
    silence_ = Silence::Over;
    return false;
  }
  return true;
}

bool SimulatedMeter::openTerminal(std::string& error) {
  if (!pty_.open(error)) return false;
  // The link is in place before the path is published and the listener called, so whoever is told
  // of the meter can already open it by the link.
  if (!linkPath_.empty() && !pointLink(linkPath_, pty_.slavePath(), error)) {
    pty_.close();
    return false;
  }
  const std::string device = pty_.slavePath();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Other threads read this copy because pty_ belongs to the worker.
    deviceCopy_ = device;
  }
  present_ = true;
  ++appearances_;
  pendingPolls_ = 0;
  nextStreamFrame_ = Clock::now();
  changed_.notify_all();
  // Called without mutex_ held, so the listener may ask for devicePath().
  if (listener_) listener_(device);
  return true;
}

void SimulatedMeter::closeTerminal() {
  if (!pty_.isOpen()) return;
  const std::string old = pty_.slavePath();
  pty_.close();
  present_ = false;
  if (!linkPath_.empty()) removeLink(linkPath_, old);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    deviceCopy_.clear();
  }
  pendingPolls_ = 0;
  changed_.notify_all();
}

void SimulatedMeter::handleRequests() {
  bool gone = false;
  bool back = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    gone = disappearRequest_;
    back = reappearRequest_;
  }
  if (gone) {
    // closeTerminal() locks mutex_ itself, so the flags were copied and the lock released first.
    // They are cleared after the close, which is what disappear() waits for.
    closeTerminal();
    std::lock_guard<std::mutex> lock(mutex_);
    disappearRequest_ = false;
    disappearPending_ = false;
  }
  if (gone || back) changed_.notify_all();
  bool due = back;
  if (!pty_.isOpen() && reappearAt_ && Clock::now() >= *reappearAt_) due = true;
  if (!due) return;
  bool ok = pty_.isOpen();
  if (!ok) {
    std::string error;
    ok = openTerminal(error);
  }
  // A terminal that cannot be had now is tried again a little later.
  reappearAt_ =
      ok ? std::nullopt : std::optional<Clock::time_point>(Clock::now() + milliseconds(500));
  // A failed timed attempt has nobody to report to. A failed reappear() is reported below, yet the
  // retry time stays set, so the meter may still come back later.
  if (!ok && !back) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reappearRequest_ = false;
    reappearOk_ = ok;
  }
  changed_.notify_all();
}

int SimulatedMeter::waitTimeoutMs() const {
  const auto until = [](Clock::time_point t) {
    const auto left = std::chrono::duration_cast<microseconds>(t - Clock::now()).count();
    // Rounded up: 1500 µs gives 2 ms. Rounding down would give 0 for the last fraction and make
    // poll() spin until the time is due.
    return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
  };
  if (!pty_.isOpen()) return reappearAt_ ? until(*reappearAt_) : -1;
  if (!meterTraits(meterType_)->polled) return until(nextStreamFrame_);
  return -1;
}

void SimulatedMeter::run() {
  while (!stopRequested_) {
    handleRequests();
    if (stopRequested_) break;
    if (!pty_.isOpen()) {
      pollfd p{wakeFd_, POLLIN, 0};
      if (poll(&p, 1, waitTimeoutMs()) > 0) drainWake();
      continue;
    }
    serveOnce();
  }
}

void SimulatedMeter::serveOnce() {
  bool screenDue = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    screenDue = !screenQueue_.empty();
  }
  if (screenDue) {
    sendScreenNow();
    // One screen block per pass, so run() looks at the requests before the next.
    return;
  }
  pollfd p[2] = {{pty_.master(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  if (poll(p, 2, waitTimeoutMs()) > 0) {
    if (p[1].revents & POLLIN) drainWake();
    if (p[0].revents & POLLIN) readPolls();
  }
  if (interrupted()) return;
  const SimOptions o = optionsCopy();
  if (meterTraits(meterType_)->polled) {
    while (pendingPolls_ > 0 && !interrupted()) {
      --pendingPolls_;
      // A poll during silence is used up without an answer and does not advance answers_.
      if (silentNow()) continue;
      ++answers_;
      if (!o.fast && !pause(milliseconds(o.delayMs))) return;
      // With delayMs 100, lateEvery 3 and lateMs 400, answers 3, 6, 9 leave after 500 ms and the
      // others after 100. The fast option drops delayMs but not lateMs.
      if (o.lateEvery > 0 && answers_ % static_cast<uint64_t>(o.lateEvery) == 0 &&
          !pause(milliseconds(o.lateMs)))
        return;
      if (!sendFrame()) return;
      if (o.twiceEvery > 0 && answers_ % static_cast<uint64_t>(o.twiceEvery) == 0 &&
          !sendFrame(true))
        return;
      // Polls that came in meanwhile are answered in turn.
      readPolls();
    }
    return;
  }
  const Clock::time_point now = Clock::now();
  if (now < nextStreamFrame_) return;
  // Counted from now, not from the previous due time, so a held-up stream does not catch up in a
  // burst. It also advances during silence.
  nextStreamFrame_ = now + milliseconds(o.gdmIntervalMs());
  if (!silentNow()) sendFrame();
}

bool SimulatedMeter::sendFrame(bool again) {
  Transmission tx;
  bool paced = true;
  // Frame numbers start at 1, and a repeat takes the number just counted.
  const uint64_t n = again ? frames_.load() : frames_ + 1;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tx = source_.transmissionAt(n);
    paced = !source_.options().fast;
  }
  // A throwaway counter lets a repeat go through writeCounted() without advancing frames_.
  std::atomic<uint64_t> repeats{0};
  std::atomic<uint64_t>& counter = again ? repeats : frames_;
  const bool ok = tx.splitAt > 0 ? writeBytes(tx.bytes.substr(0, tx.splitAt), paced) &&
                                       pause(milliseconds(tx.pauseMs)) &&
                                       writeCounted(tx.bytes.substr(tx.splitAt), paced, counter)
                                 : writeCounted(tx.bytes, paced, counter);
  if (!ok) return false;
  if (!again && recordTimes_.load()) {
    std::lock_guard<std::mutex> lock(mutex_);
    frameTimes_.push_back(std::chrono::system_clock::now());
  }
  // A repeat skips afterFrame(), so faults tied to the frame count do not trigger twice.
  if (again) return pty_.isOpen();
  afterFrame();
  return pty_.isOpen();
}

void SimulatedMeter::afterFrame() {
  const SimOptions o = optionsCopy();
  maybeStartSilence();
  if (meterRow(meterType_) != nullptr && meterRow(meterType_)->sendsScreens && o.screenEvery > 0 &&
      frames_ % static_cast<uint64_t>(o.screenEvery) == 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    screenQueue_.push_back(screenPattern(o.screen));
  }
  // The comparison is >= because setOptions() can bring in a limit the count has already passed;
  // vanished_ keeps it to one time.
  if (o.vanishAfter > 0 && !vanished_ && frames_ >= static_cast<uint64_t>(o.vanishAfter)) {
    vanished_ = true;
    // A hang-up discards what the program has not read yet; let it take the last frame first.
    // The bytes reach the terminal's queue a moment after the write, so wait to see them there
    // (or for a settling time) before waiting for the queue to empty.
    const Clock::time_point begin = Clock::now();
    bool seen = false;
    while (Clock::now() - begin < milliseconds(1000)) {
      if (pty_.unread() > 0) {
        seen = true;
      } else if (seen || Clock::now() - begin >= milliseconds(100)) {
        break;
      }
      if (!pause(milliseconds(5))) break;
    }
    closeTerminal();
    // Without a reappear time the meter stays gone until reappear() is called.
    if (o.reappearMs >= 0) reappearAt_ = Clock::now() + milliseconds(o.reappearMs);
  }
}

bool SimulatedMeter::sendScreenNow() {
  ScreenImage image{};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (screenQueue_.empty()) return true;
    image = screenQueue_.front();
    // The block is taken out under the lock but written after its release, since the write can
    // wait long for a reader.
    screenQueue_.pop_front();
  }
  return writeCounted(buildGdm705ScreenBlock(image), !optionsCopy().fast, screens_);
}

}  // namespace vq
