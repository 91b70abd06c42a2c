/*
 * Counts the calls inside a port's descriptor and lets one eventfd end whatever poll they sit in.
 * A wait watches the line and the eventfd together, and the write loop falls back on such a wait
 * when the descriptor takes no more. One mutex guards the call count and the closing flag, so a
 * call is either counted before closing starts or turned away.
 */
#include "platform/PortDescriptors.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/TimeoutRules.h"

namespace vq::platform {

bool PortDescriptors::enter() {
  std::lock_guard lock(stateMutex_);
  if (closing_) return false;
  ++active_;
  return true;
}

void PortDescriptors::leave() {
  std::lock_guard lock(stateMutex_);
  if (--active_ == 0) idle_.notify_all();
}

void PortDescriptors::interrupt() {
  std::lock_guard lock(stateMutex_);
  // Nothing here resets the flag or reads the eventfd's counter, so after one interrupt each later
  // wait ends as interrupted too.
  interrupted_ = true;
  if (wakeFd_ < 0) return;
  const uint64_t one = 1;
  // Only fails when the counter is saturated, and then it is signalled already.
  if (::write(wakeFd_, &one, sizeof one) < 0) return;
}

void PortDescriptors::close(const std::function<void(int fd)>& release) {
  std::unique_lock lock(stateMutex_);
  closing_ = true;
  // interrupt() takes the same non-recursive mutex, so holding it across the call would deadlock.
  lock.unlock();
  interrupt();
  lock.lock();
  idle_.wait(lock, [this] { return active_ == 0; });
  // A second close, such as the destructor's after an explicit one, ends here.
  if (fd_ < 0) return;
  if (release) release(fd_);
  ::close(fd_);
  ::close(wakeFd_);
  fd_ = -1;
  wakeFd_ = -1;
}

PortDescriptors::Wake PortDescriptors::waitFor(short events, const Deadline& deadline, int& error) {
  pollfd fds[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
  const int rc = ::poll(fds, 2, pollTimeoutMs(deadline));
  if (rc < 0) {
    if (errno == EINTR) return Wake::Ready;  // the caller looks again
    error = errno;
    return Wake::Failed;
  }
  // Checked before the line's own events, so an interrupt wins over data that arrived with it.
  if (fds[1].revents != 0 || interrupted_) return Wake::Interrupted;
  if (rc == 0) return Wake::TimedOut;
  if (fds[0].revents & POLLNVAL) {
    error = EBADF;
    return Wake::Failed;
  }
  // Data, room, or a hang-up: the following read or write tells which.
  return Wake::Ready;
}

bool PortDescriptors::settle(Clock::time_point until) {
  for (;;) {
    if (interrupted_) return false;
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return true;
    // The wake descriptor alone: data on the line must not end the sleep.
    pollfd wake{wakeFd_, POLLIN, 0};
    // Rounded up: 0.3 ms left becomes 1, not a zero timeout that would spin. The cap splits 2500
    // ms into polls of 1000, 1000 and 500.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    const int rc = ::poll(&wake, 1, static_cast<int>(std::min<int64_t>(ms, 1000)));
    if (rc > 0 || interrupted_) return false;
  }
}

IoResult PortDescriptors::writeAll(const uint8_t* data, std::size_t count, const Deadline& deadline,
                                   const std::function<ssize_t(const uint8_t*, std::size_t)>& put,
                                   const std::function<int(int)>& failure) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = put(data + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      return {IoStatus::Failed, done, failure(errno)};
    // Tested after the put, so even an expired deadline gets one attempt; a timed-out wait
    // likewise leads to one more put before the loop ends here.
    if (passed(deadline)) return {IoStatus::TimedOut, done, 0};
    int error = 0;
    switch (waitFor(POLLOUT, deadline, error)) {
      case Wake::Interrupted:
        return {IoStatus::Interrupted, done, 0};
      case Wake::Failed:
        return {IoStatus::Failed, done, error};
      case Wake::TimedOut:
      case Wake::Ready:
        break;
    }
  }
  return {IoStatus::Complete, done, 0};
}

}  // namespace vq::platform
