#pragma once
// The Qt wake-up of the message bus: every message queued on the MessageQueue (by post or by a
// worker's send) posts an event to a receiver on the user-interface thread, whose handling drains
// the queue with dispatchPending(). So handlers run from the Qt event loop, also inside modal
// dialogs and menus, in the order the messages arrived.
//
// Ownership and threads: constructed on the user-interface thread after the QApplication, with a
// queue that outlives it. The destructor removes the wake-up; messages queued after that wait
// until someone calls dispatchPending().

#include <memory>

#include "platform/MessageQueue.h"

class QObject;

namespace vq::platform {

class QtMessageBus {
 public:
  explicit QtMessageBus(MessageQueue& queue);
  ~QtMessageBus();
  QtMessageBus(const QtMessageBus&) = delete;
  QtMessageBus& operator=(const QtMessageBus&) = delete;

  MessageQueue& queue() { return queue_; }

 private:
  struct Target;
  MessageQueue& queue_;
  std::unique_ptr<QObject> receiver_;
  std::shared_ptr<Target> target_;
};

}  // namespace vq::platform
