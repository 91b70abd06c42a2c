/*
 * Runs a message queue and its timers on one thread, sleeping in poll() until an eventfd is
 * written or the next deadline comes. The queue's wake-up hook and quit() both write to that
 * descriptor. Each round empties it, dispatches the queue, then fires the due timers. Timers enter
 * and leave the loop's list by themselves, so the loop must outlive them.
 */
#include "platform/HeadlessLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

namespace vq::platform {

class HeadlessLoop::Timer : public UiTimer {
 public:
  explicit Timer(HeadlessLoop& loop) : loop_(loop) { loop_.timers_.push_back(this); }
  ~Timer() override {
    auto& timers = loop_.timers_;
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
  }

  bool start(int periodMs, std::function<void()> tick) override {
    if (periodMs <= 0 || !tick) return false;
    period_ = std::chrono::milliseconds(periodMs);
    tick_ = std::move(tick);
    deadline_ = Clock::now() + period_;
    return true;
  }
  bool stop() override {
    const bool was = deadline_.has_value();
    deadline_.reset();
    return was;
  }
  bool running() const override { return deadline_.has_value(); }

  std::optional<Clock::time_point> deadline() const { return deadline_; }

  void fireIfDue(Clock::time_point now) {
    if (!deadline_ || *deadline_ > now) return;
    *deadline_ += period_;
    // Stepping from the old deadline avoids drift: with a period of 100 ms, a tick due at 1000 but
    // run at 1030 is next due at 1100. Run at 1250 instead, it is next due at 1350, and the missed
    // ticks are dropped.
    if (*deadline_ <= now) *deadline_ = now + period_;
    auto tick = tick_;  // the tick may restart this timer with another callback
    tick();
  }

 private:
  HeadlessLoop& loop_;
  std::chrono::milliseconds period_{0};
  std::function<void()> tick_;
  std::optional<Clock::time_point> deadline_;
};

HeadlessLoop::HeadlessLoop(MessageQueue& queue) : queue_(queue) {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  queue_.setWakeUp([this] { wake(); });
}

HeadlessLoop::~HeadlessLoop() {
  // The hook captures this loop, so it is taken off before the descriptor closes.
  queue_.setWakeUp(nullptr);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::unique_ptr<UiTimer> HeadlessLoop::makeTimer() { return std::make_unique<Timer>(*this); }

void HeadlessLoop::wake() {
  if (wakeFd_ < 0) return;
  const uint64_t one = 1;
  // Async-signal-safe; a full counter (never in practice) still leaves the descriptor readable.
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void HeadlessLoop::quit() {
  // Set before the wake, so that the woken loop finds it.
  quit_.store(true);
  wake();
}

void HeadlessLoop::runDueTimers() {
  const Clock::time_point now = Clock::now();
  // A tick may make or destroy timers: go by a copy and skip those that are gone.
  const std::vector<Timer*> timers = timers_;
  for (Timer* timer : timers) {
    if (quit_.load()) return;
    if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) continue;
    timer->fireIfDue(now);
  }
}

int HeadlessLoop::pollTimeoutMs() const {
  std::optional<Clock::time_point> next;
  for (const Timer* timer : timers_) {
    const auto d = timer->deadline();
    if (d && (!next || *d < *next)) next = d;
  }
  if (!next) return -1;
  // Rounded up: 0.4 ms left as 0 would make poll() spin until the deadline. An overdue timer gives
  // 0.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
  return static_cast<int>(std::clamp<int64_t>(wait, 0, 60'000));
}

void HeadlessLoop::run() { loop(nullptr, std::nullopt, std::chrono::milliseconds(0)); }

bool HeadlessLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                            std::chrono::milliseconds check) {
  loop(&done, Clock::now() + limit, check);
  // Asked again, because the loop also ends at the limit or on quit().
  return done();
}

void HeadlessLoop::loop(const std::function<bool()>* done, std::optional<Clock::time_point> end,
                        std::chrono::milliseconds check) {
  while (!quit_.load()) {
    if (done != nullptr && (*done)()) return;
    int timeout = pollTimeoutMs();
    if (end) {
      const auto now = Clock::now();
      if (now >= *end) return;
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*end - now);
      // The condition may change without a wake, so it is looked at every `check` ms, and at least
      // 1 ms apart to keep from spinning.
      if (done != nullptr) left = std::min(left, std::max(check, std::chrono::milliseconds(1)));
      const int cap = static_cast<int>(left.count());
      timeout = timeout < 0 ? cap : std::min(timeout, cap);
    }
    pollfd p{wakeFd_, POLLIN, 0};
    const int ready = ::poll(&p, wakeFd_ >= 0 ? 1 : 0, timeout);
    if (ready > 0 && (p.revents & POLLIN)) {
      uint64_t count;
      // Reading zeroes the counter. Done before dispatching, so a wake during the dispatch still
      // ends the next poll().
      [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
    }
    if (quit_.load()) break;
    queue_.dispatchPending();
    runDueTimers();
  }
}

}  // namespace vq::platform
