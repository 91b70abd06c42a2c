#include "platform/qt/QtMessageBus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <mutex>

namespace vq::platform {

namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// One wake-up event drains every message queued so far, so only one is kept under way: a post
// while one is pending adds no event. The flag is cleared before the drain, so a message queued
// during or after it posts a fresh event.
class Receiver : public QObject {
 public:
  Receiver(MessageQueue& queue, std::atomic<bool>& wakePending)
      : queue_(queue), wakePending_(wakePending) {}
  bool event(QEvent* e) override {
    if (e->type() != kWakeEvent) return QObject::event(e);
    wakePending_.store(false);
    queue_.dispatchPending();
    return true;
  }

 private:
  MessageQueue& queue_;
  std::atomic<bool>& wakePending_;
};

}  // namespace

// The wake-up may run on a worker thread just as the bus goes away; the receiver is only posted
// to while it exists.
struct QtMessageBus::Target {
  std::mutex mutex;
  QObject* receiver = nullptr;
  std::atomic<bool> wakePending{false};
};

QtMessageBus::QtMessageBus(MessageQueue& queue)
    : queue_(queue), target_(std::make_shared<Target>()) {
  receiver_ = std::make_unique<Receiver>(queue, target_->wakePending);
  target_->receiver = receiver_.get();
  queue_.setWakeUp([target = target_] {
    if (target->wakePending.exchange(true)) return;
    std::lock_guard lock(target->mutex);
    if (target->receiver) QCoreApplication::postEvent(target->receiver, new QEvent(kWakeEvent));
  });
}

QtMessageBus::~QtMessageBus() {
  queue_.setWakeUp({});
  std::lock_guard lock(target_->mutex);
  target_->receiver = nullptr;
}

}  // namespace vq::platform
