#pragma once
// The message bus behind every backend: a thread-safe queue drained on the user-interface thread.
// The Qt backend only adds a wake-up (a posted QEvent) that calls dispatchPending(); tests call
// dispatchPending() themselves.

#include <array>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Executor.h"
#include "platform/MessageBus.h"

namespace vq::platform {

class MessageQueue : public MessageBus, public Executor {
 public:
  // The constructing thread is the user-interface thread.
  MessageQueue();
  ~MessageQueue() override;

  // UI thread only. A window receives messages while it is registered; unregistering drops the
  // messages still queued for it.
  void registerWindow(ReceiverId id, MessageHandler* handler);
  void unregisterWindow(ReceiverId id);
  bool isRegistered(ReceiverId id) const;
  template <ReceiverName E>
  void registerWindow(E id, MessageHandler* handler) {
    registerWindow(receiverOf(id), handler);
  }
  template <ReceiverName E>
  void unregisterWindow(E id) {
    unregisterWindow(receiverOf(id));
  }
  template <ReceiverName E>
  bool isRegistered(E id) const {
    return isRegistered(receiverOf(id));
  }

  // Called (from any thread) after a message was queued; the Qt backend posts an event from it.
  // It must not dispatch by itself: it may run on a worker thread or inside a handler.
  void setWakeUp(std::function<void()> wake);

  using MessageBus::post;
  using MessageBus::send;
  bool post(ReceiverId target, Message message) override;
  intptr_t send(ReceiverId target, Message message) override;
  // Work for the user-interface thread, queued in line with the messages (Executor).
  bool post(const void* owner, std::function<void()> work) override;
  void cancel(const void* owner) override;

  // UI thread: handles every message queued so far (and those queued by the handlers while it
  // runs). Returns the number handled. Messages queued during the call are handled up to
  // kLateMessageLimit of them, so a handler that posts itself again cannot hold the UI thread;
  // the rest waits for the next call (their post() has already called the wake-up).
  int dispatchPending();
  static constexpr int kLateMessageLimit = 256;
  // Ends all waiting sends with 0, drops the queued messages and refuses new ones; used at program
  // end. The queue may be destroyed only after every thread that posts or sends has been joined.
  void shutdown();
  bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }

 private:
  struct Pending;
  // Under mutex_: a node for a post (reused when one is free), and one handed back after it.
  Pending* takeNode();
  void recycle(Pending* node);
  void popFront();

  mutable std::mutex mutex_;
  // The messages in order from head_; a send's node lives on its sender's stack, a post's comes
  // from nodes_ and returns to free_ once handled, so steady posting allocates nothing.
  std::vector<Pending*> queue_;
  std::size_t head_ = 0;
  std::vector<std::unique_ptr<Pending>> nodes_;
  std::vector<Pending*> free_;
  std::array<MessageHandler*, kReceiverSlots> handlers_{};
  // Shared, so that a post copies a pointer and not the function (which would allocate).
  std::shared_ptr<const std::function<void()>> wake_;
  std::condition_variable sendDone_;  // a sent message was handled or dropped, or shutdown
  std::thread::id uiThread_;
  bool shut_ = false;
};

}  // namespace vq::platform
