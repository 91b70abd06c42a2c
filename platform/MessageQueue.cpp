#include "platform/MessageQueue.h"

#include <utility>

namespace vq::platform {

struct MessageQueue::Pending {
  WindowId target{};
  Message message;
  bool isSend = false;
  bool done = false;  // a sender may return
  intptr_t result = 0;
};

namespace {

int indexOf(WindowId id) {
  const int i = static_cast<int>(id);
  return i >= 0 && i < static_cast<int>(WindowId::Count) ? i : -1;
}

}  // namespace

MessageQueue::MessageQueue() : uiThread_(std::this_thread::get_id()) {}

MessageQueue::~MessageQueue() { shutdown(); }

void MessageQueue::registerWindow(WindowId id, MessageHandler* handler) {
  if (!handler) {
    unregisterWindow(id);
    return;
  }
  const int i = indexOf(id);
  if (i < 0) return;
  std::lock_guard lock(mutex_);
  handlers_[i] = handler;
}

void MessageQueue::unregisterWindow(WindowId id) {
  const int i = indexOf(id);
  if (i < 0) return;
  std::lock_guard lock(mutex_);
  handlers_[i] = nullptr;
  bool releasedSender = false;
  for (auto it = queue_.begin(); it != queue_.end();) {
    if ((*it)->target != id) {
      ++it;
      continue;
    }
    if ((*it)->isSend) {
      (*it)->done = true;  // result 0: the window is gone
      releasedSender = true;
    }
    it = queue_.erase(it);
  }
  if (releasedSender) sendDone_.notify_all();
}

bool MessageQueue::isRegistered(WindowId id) const {
  const int i = indexOf(id);
  std::lock_guard lock(mutex_);
  return i >= 0 && handlers_[i] != nullptr;
}

void MessageQueue::setWakeUp(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

bool MessageQueue::post(WindowId target, Message message) {
  const int i = indexOf(target);
  auto pending = std::make_shared<Pending>();
  pending->target = target;
  pending->message = std::move(message);
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    if (i < 0 || shut_ || !handlers_[i]) return false;
    queue_.push_back(std::move(pending));
    wake = wake_;
  }
  if (wake) wake();
  return true;
}

intptr_t MessageQueue::send(WindowId target, Message message) {
  const int i = indexOf(target);
  if (onUiThread()) {
    // As SendMessage within one thread: the handler runs at once, ahead of anything queued.
    MessageHandler* handler = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (i < 0 || shut_) return 0;
      handler = handlers_[i];
    }
    return handler ? handler->handleMessage(message) : 0;
  }

  auto pending = std::make_shared<Pending>();
  pending->target = target;
  pending->message = std::move(message);
  pending->isSend = true;
  std::unique_lock lock(mutex_);
  if (i < 0 || shut_ || !handlers_[i]) return 0;
  queue_.push_back(pending);
  std::function<void()> wake = wake_;
  lock.unlock();
  if (wake) wake();
  lock.lock();
  sendDone_.wait(lock, [&] { return pending->done || shut_; });
  return pending->done ? pending->result : 0;
}

int MessageQueue::dispatchPending() {
  if (!onUiThread()) return 0;
  std::size_t budget;
  {
    std::lock_guard lock(mutex_);
    budget = queue_.size() + kLateMessageLimit;
  }
  int handled = 0;
  for (; budget > 0; --budget) {
    std::shared_ptr<Pending> pending;
    MessageHandler* handler = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) break;
      pending = std::move(queue_.front());
      queue_.pop_front();
      handler = handlers_[indexOf(pending->target)];
    }
    // Releases the sender when the handler returns, and also when it throws.
    struct Completion {
      MessageQueue& queue;
      Pending& pending;
      intptr_t result = 0;
      ~Completion() {
        if (!pending.isSend) return;
        std::lock_guard lock(queue.mutex_);
        pending.result = result;
        pending.done = true;
        queue.sendDone_.notify_all();
      }
    } completion{*this, *pending};
    if (!handler) continue;
    completion.result = handler->handleMessage(pending->message);
    ++handled;
  }
  return handled;
}

void MessageQueue::shutdown() {
  std::lock_guard lock(mutex_);
  shut_ = true;
  for (auto& pending : queue_) {
    if (pending->isSend) pending->done = true;
  }
  queue_.clear();
  sendDone_.notify_all();
}

}  // namespace vq::platform
