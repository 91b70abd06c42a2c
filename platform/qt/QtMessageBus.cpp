#include "platform/qt/QtMessageBus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <mutex>

namespace vq::platform {

namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// What a worker's wake-up and the receiver share.
struct WakeState {
  std::atomic<bool> pending{false};
  // Bumped after a worker made its event: the receiver reads it before it looks at an event, so
  // the event's making is ordered before that look in terms a thread checker sees too (Qt's own
  // queue locks are not built with it).
  std::atomic<unsigned> made{0};
};

// One wake-up event drains every message queued so far, so only one is kept under way: a post
// while one is pending adds no event. The flag is cleared before the drain, so a message queued
// during or after it posts a fresh event.
class Receiver : public QObject {
 public:
  Receiver(MessageQueue& queue, WakeState& wake) : queue_(queue), wake_(wake) {}
  bool event(QEvent* e) override {
    (void)wake_.made.load(std::memory_order_acquire);
    if (e->type() != kWakeEvent) return QObject::event(e);
    wake_.pending.store(false);
    queue_.dispatchPending();
    return true;
  }

 private:
  MessageQueue& queue_;
  WakeState& wake_;
};

}  // namespace

// The wake-up may run on a worker thread just as the bus goes away; the receiver is only posted
// to while it exists.
struct QtMessageBus::Target {
  std::mutex mutex;
  QObject* receiver = nullptr;
  WakeState wake;
};

QtMessageBus::QtMessageBus(MessageQueue& queue)
    : queue_(queue), target_(std::make_shared<Target>()) {
  receiver_ = std::make_unique<Receiver>(queue, target_->wake);
  target_->receiver = receiver_.get();
  queue_.setWakeUp([target = target_] {
    if (target->wake.pending.exchange(true)) return;
    std::lock_guard lock(target->mutex);
    if (!target->receiver) return;
    auto* event = new QEvent(kWakeEvent);
    target->wake.made.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(target->receiver, event);
  });
}

QtMessageBus::~QtMessageBus() {
  queue_.setWakeUp({});
  std::lock_guard lock(target_->mutex);
  target_->receiver = nullptr;
}

}  // namespace vq::platform
