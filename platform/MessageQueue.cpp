/*
 * Carries messages and work items from any thread to the thread that constructed the queue.
 * Posting and sending append a node under mutex_ and then call the wake-up; dispatchPending()
 * takes the nodes from the front and runs each handler or work item. A send from another thread
 * sleeps on sendDone_ until its node is marked done, whereas one from the user-interface thread
 * bypasses the queue. Handlers, work and the wake-up run with mutex_ released, so they may post
 * again.
 */
#include "platform/MessageQueue.h"

#include <utility>

namespace vq::platform {

struct MessageQueue::Pending {
  ReceiverId target{};
  Message message;
  std::function<void()> work;   // set: run this, no window is involved
  const void* owner = nullptr;  // of the work
  bool isSend = false;
  bool done = false;  // a sender may return
  intptr_t result = 0;
};

namespace {

// Gives -1 for an id outside 0 to 7. Work items rely on this: their target is 8, which matches no
// handler slot.
int indexOf(ReceiverId id) {
  const int i = static_cast<int>(id);
  return i >= 0 && i < kReceiverSlots ? i : -1;
}

}  // namespace

MessageQueue::MessageQueue() : uiThread_(std::this_thread::get_id()) {}

MessageQueue::~MessageQueue() { shutdown(); }

void MessageQueue::registerWindow(ReceiverId id, MessageHandler* handler) {
  if (!handler) {
    unregisterWindow(id);
    return;
  }
  const int i = indexOf(id);
  if (i < 0) return;
  std::lock_guard lock(mutex_);
  handlers_[i] = handler;
}

void MessageQueue::unregisterWindow(ReceiverId id) {
  const int i = indexOf(id);
  if (i < 0) return;
  std::lock_guard lock(mutex_);
  handlers_[i] = nullptr;
  bool releasedSender = false;
  // Compacts in place from head_, because the slots before it hold nodes already taken. With head_
  // 1 and targets [-, A, B, A], unregistering A moves B to slot 1 and cuts the size to 2.
  std::size_t kept = head_;
  for (std::size_t k = head_; k < queue_.size(); ++k) {
    Pending* node = queue_[k];
    if (node->target != id) {
      queue_[kept++] = node;
    } else if (node->isSend) {
      node->done = true;  // result 0: the window is gone
      releasedSender = true;
    } else {
      recycle(node);
    }
  }
  queue_.resize(kept);
  if (releasedSender) sendDone_.notify_all();
}

bool MessageQueue::isRegistered(ReceiverId id) const {
  const int i = indexOf(id);
  std::lock_guard lock(mutex_);
  return i >= 0 && handlers_[i] != nullptr;
}

void MessageQueue::setWakeUp(std::function<void()> wake) {
  auto shared = wake ? std::make_shared<const std::function<void()>>(std::move(wake)) : nullptr;
  std::lock_guard lock(mutex_);
  // A thread still calling the previous function holds its own shared_ptr, so replacing it here
  // does not destroy it mid-call.
  wake_ = std::move(shared);
}

void MessageQueue::recycle(Pending* node) {
  node->message = Message{};
  // Must be cleared: dispatchPending() tells work from messages by this field, so a leftover
  // function would run in place of the node's next message.
  node->work = nullptr;
  node->owner = nullptr;
  free_.push_back(node);
}

void MessageQueue::popFront() {
  ++head_;
  if (head_ == queue_.size()) {
    queue_.clear();
    // Erasing only when over half the slots are spent keeps the moves cheap: at head_ 65 and size
    // 129, 64 pointers move down.
    head_ = 0;
  } else if (head_ > 64 && head_ * 2 > queue_.size()) {
    // A flood that outlasts the late-message limit: keep the vector from growing for ever.
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

MessageQueue::Pending* MessageQueue::takeNode() {
  if (free_.empty()) {
    nodes_.push_back(std::make_unique<Pending>());
    // Room for every node is reserved here, so the push_back in recycle() cannot allocate or
    // throw, even from the destructor in dispatchPending().
    free_.reserve(nodes_.size());
    return nodes_.back().get();
  }
  Pending* node = free_.back();
  free_.pop_back();
  return node;
}

bool MessageQueue::post(ReceiverId target, Message message) {
  const int i = indexOf(target);
  std::shared_ptr<const std::function<void()>> wake;
  {
    std::lock_guard lock(mutex_);
    if (i < 0 || shut_ || !handlers_[i]) return false;
    Pending* node = takeNode();
    node->target = target;
    node->message = std::move(message);
    node->isSend = false;
    queue_.push_back(node);
    wake = wake_;
  }
  if (wake) (*wake)();
  return true;
}

bool MessageQueue::post(const void* owner, std::function<void()> work) {
  std::shared_ptr<const std::function<void()>> wake;
  {
    std::lock_guard lock(mutex_);
    if (shut_ || !work) return false;
    Pending* node = takeNode();
    node->target = ReceiverId{kReceiverSlots};  // no window: unregistering one never drops it
    node->work = std::move(work);
    node->owner = owner;
    node->isSend = false;
    queue_.push_back(node);
    wake = wake_;
  }
  if (wake) (*wake)();
  return true;
}

intptr_t MessageQueue::send(ReceiverId target, Message message) {
  const int i = indexOf(target);
  if (onUiThread()) {
    // Sent within the user-interface thread: the handler runs at once, ahead of anything queued.
    MessageHandler* handler = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (i < 0 || shut_) return 0;
      handler = handlers_[i];
    }
    return handler ? handler->handleMessage(message) : 0;
  }

  // The sender waits here until the message is handled or dropped, so its node can live here.
  Pending pending;
  pending.target = target;
  pending.message = std::move(message);
  pending.isSend = true;
  std::unique_lock lock(mutex_);
  // Checked under the same lock as the push, so unregisterWindow() either makes this fail or finds
  // the node and releases it.
  if (i < 0 || shut_ || !handlers_[i]) return 0;
  queue_.push_back(&pending);
  std::shared_ptr<const std::function<void()>> wake = wake_;
  lock.unlock();
  if (wake) (*wake)();
  lock.lock();
  // The condition is tested before sleeping, so a message handled between the unlock and this line
  // is not missed. notify_all wakes every sender, and each looks at its own node.
  sendDone_.wait(lock, [&] { return pending.done || shut_; });
  return pending.done ? pending.result : 0;
}

void MessageQueue::cancel(const void* owner) {
  std::lock_guard lock(mutex_);
  std::size_t kept = head_;
  for (std::size_t k = head_; k < queue_.size(); ++k) {
    Pending* node = queue_[k];
    // Testing work first keeps cancel(nullptr) from dropping messages, whose owner is null too.
    // Work already taken by dispatchPending() is no longer queued and still runs.
    if (node->work && node->owner == owner) {
      recycle(node);
    } else {
      queue_[kept++] = node;
    }
  }
  queue_.resize(kept);
}

int MessageQueue::dispatchPending() {
  if (!onUiThread()) return 0;
  std::size_t budget;
  {
    std::lock_guard lock(mutex_);
    // Fixed once at the start: 3 messages queued from slot 0 give 259 rounds, however many the
    // handlers add.
    budget = queue_.size() + kLateMessageLimit;
  }
  int handled = 0;
  for (; budget > 0; --budget) {
    Pending* pending = nullptr;
    MessageHandler* handler = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (head_ == queue_.size()) break;
      pending = queue_[head_];
      popFront();
      const int i = indexOf(pending->target);
      // Looked up for each message as it is taken, so a window registered or removed by an earlier
      // handler counts at once.
      handler = i >= 0 ? handlers_[i] : nullptr;
    }
    // Releases the sender, or recycles the posted node, when the handler returns, and also when
    // it throws. A released sender's node is never touched again.
    struct Completion {
      MessageQueue& queue;
      Pending& pending;
      intptr_t result = 0;
      ~Completion() {
        std::lock_guard lock(queue.mutex_);
        if (!pending.isSend) {
          queue.recycle(&pending);
          return;
        }
        // Stays 0 when there was no handler or it threw, so the sender still gets an answer.
        pending.result = result;
        pending.done = true;
        queue.sendDone_.notify_all();
      }
    } completion{*this, *pending};
    if (pending->work) {
      pending->work();
      ++handled;
      continue;
    }
    // Leaves through completion's destructor, so the node is still released; the round uses budget
    // but is not counted as handled.
    if (!handler) continue;
    completion.result = handler->handleMessage(pending->message);
    ++handled;
  }
  return handled;
}

void MessageQueue::shutdown() {
  std::lock_guard lock(mutex_);
  // Never reset, so later posts and sends are refused; a second call, such as the destructor's,
  // finds an empty queue.
  shut_ = true;
  for (std::size_t k = head_; k < queue_.size(); ++k) {
    if (queue_[k]->isSend)
      queue_[k]->done = true;
    else
      recycle(queue_[k]);
  }
  queue_.clear();
  head_ = 0;
  sendDone_.notify_all();
}

}  // namespace vq::platform
