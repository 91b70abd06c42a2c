#include "platform/qt/QtMessageBus.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <mutex>

namespace vq::platform {

namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class Receiver : public QObject {
 public:
  explicit Receiver(MessageQueue& queue) : queue_(queue) {}
  bool event(QEvent* e) override {
    if (e->type() != kWakeEvent) return QObject::event(e);
    queue_.dispatchPending();
    return true;
  }

 private:
  MessageQueue& queue_;
};

}  // namespace

// The wake-up may run on a worker thread just as the bus goes away; the receiver is only posted
// to while it exists.
struct QtMessageBus::Target {
  std::mutex mutex;
  QObject* receiver = nullptr;
};

QtMessageBus::QtMessageBus(MessageQueue& queue)
    : queue_(queue),
      receiver_(std::make_unique<Receiver>(queue)),
      target_(std::make_shared<Target>()) {
  target_->receiver = receiver_.get();
  queue_.setWakeUp([target = target_] {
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
