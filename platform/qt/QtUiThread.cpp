#include "platform/qt/QtUiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vq::platform {

namespace {

enum class JobState { Queued, Running, Done, Abandoned };

struct Job {
  const std::function<void()>* work = nullptr;  // the caller's, valid while it waits
  JobState state = JobState::Queued;
};

const QEvent::Type kRunEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

struct QtUiThread::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  bool shut = false;
  // Bumped after a worker made its event: the receiver reads it before it looks at an event, so
  // the event's making is ordered before that look in terms a thread checker sees too (Qt's own
  // queue locks are not built with it).
  std::atomic<unsigned> made{0};
};

namespace {

class JobEvent : public QEvent {
 public:
  explicit JobEvent(std::shared_ptr<Job> job) : QEvent(kRunEvent), job(std::move(job)) {}
  std::shared_ptr<Job> job;
};

class Receiver : public QObject {
 public:
  explicit Receiver(std::shared_ptr<QtUiThread::Shared> shared) : shared_(std::move(shared)) {}

  bool event(QEvent* e) override {
    (void)shared_->made.load(std::memory_order_acquire);
    if (e->type() != kRunEvent) return QObject::event(e);
    const std::shared_ptr<Job> job = static_cast<JobEvent*>(e)->job;
    {
      std::lock_guard lock(shared_->mutex);
      if (job->state != JobState::Queued || shared_->shut) return true;
      job->state = JobState::Running;
    }
    (*job->work)();
    {
      std::lock_guard lock(shared_->mutex);
      job->state = JobState::Done;
    }
    shared_->changed.notify_all();
    return true;
  }

 private:
  std::shared_ptr<QtUiThread::Shared> shared_;
};

}  // namespace

QtUiThread::QtUiThread()
    : shared_(std::make_shared<Shared>()), receiver_(std::make_unique<Receiver>(shared_)) {}

QtUiThread::~QtUiThread() { shutdown(); }

bool QtUiThread::onUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool QtUiThread::run(const std::function<void()>& work) {
  if (isShutDown()) return false;
  if (onUiThread()) {
    work();
    return true;
  }
  auto job = std::make_shared<Job>();
  job->work = &work;
  auto* event = new JobEvent(job);
  shared_->made.fetch_add(1, std::memory_order_release);
  QCoreApplication::postEvent(receiver_.get(), event);
  std::unique_lock lock(shared_->mutex);
  // Work already running is let finish: it uses the caller's data until it returns.
  shared_->changed.wait(lock, [&] {
    return job->state == JobState::Done || (shared_->shut && job->state != JobState::Running);
  });
  if (job->state == JobState::Done) return true;
  job->state = JobState::Abandoned;
  return false;
}

void QtUiThread::shutdown() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->shut = true;
  }
  shared_->changed.notify_all();
}

bool QtUiThread::isShutDown() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->shut;
}

}  // namespace vq::platform
