/*
 * Carries signals from the handler into the Qt event loop. onSignal() counts the signal and writes
 * its number to the pipe, the notifier wakes, and drain() passes each number to the callback. The
 * pipe and the saved handlers are process-wide; a second object made meanwhile stays without a
 * notifier.
 */
#include "shell/qt/SignalPipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace vq {

namespace {

int pipeFds[2] = {-1, -1};
std::atomic<int> receivedCount{0};
struct sigaction previousInt {};
struct sigaction previousTerm {};

void onSignal(int signal) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  receivedCount.fetch_add(1, std::memory_order_relaxed);
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a wake-up; the byte may be dropped.
  [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
  errno = saved;
}

}  // namespace

SignalPipe::SignalPipe(std::function<void(int)> callback) : onSignal_(std::move(callback)) {
  if (pipeFds[0] >= 0) return;  // one per process
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipeFds[0] = pipeFds[1] = -1;
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &previousInt);
  ::sigaction(SIGTERM, &action, &previousTerm);
}

SignalPipe::~SignalPipe() {
  if (!notifier_) return;
  ::sigaction(SIGINT, &previousInt, nullptr);
  ::sigaction(SIGTERM, &previousTerm, nullptr);
  // The old handlers are back by now, so no new signal writes to the pipe; the notifier goes
  // before its descriptor is closed.
  notifier_.reset();
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

int SignalPipe::received() { return receivedCount.load(std::memory_order_relaxed); }

void SignalPipe::drain() {
  unsigned char bytes[16];
  ssize_t n;
  // The read end is non-blocking, so the loop ends with -1 once the pipe is empty.
  while ((n = ::read(pipeFds[0], bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (onSignal_) onSignal_(bytes[i]);
    }
  }
}

}  // namespace vq
