#pragma once
// The message bus behind every backend: a thread-safe queue drained on the user-interface thread.
// The Qt backend only adds a wake-up (a posted QEvent) that calls dispatchPending(); tests call
// dispatchPending() themselves.

#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/MessageBus.h"

namespace vq::platform {

class MessageQueue : public MessageBus {
 public:
  // The constructing thread is the user-interface thread.
  MessageQueue();
  ~MessageQueue() override;

  // UI thread only. A window receives messages while it is registered; unregistering drops the
  // messages still queued for it.
  void registerWindow(WindowId id, MessageHandler* handler);
  void unregisterWindow(WindowId id);
  bool isRegistered(WindowId id) const;

  // Called (from any thread) after a message was queued; the Qt backend posts an event from it.
  void setWakeUp(std::function<void()> wake);

  bool post(WindowId target, Message message) override;
  intptr_t send(WindowId target, Message message) override;

  // UI thread: handles every message queued so far (and those queued by the handlers while it
  // runs). Returns the number handled.
  int dispatchPending();
  // Ends all waiting sends with 0 and refuses new messages; used at program end.
  void shutdown();
  bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }

 private:
  struct Pending;
  mutable std::mutex mutex_;
  std::deque<std::shared_ptr<Pending>> queue_;
  std::array<MessageHandler*, static_cast<int>(WindowId::Count)> handlers_{};
  std::function<void()> wake_;
  std::thread::id uiThread_;
  bool shut_ = false;
};

}  // namespace vq::platform
