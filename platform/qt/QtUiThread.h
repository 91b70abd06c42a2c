#pragma once
// Runs work on the user-interface thread for a worker thread and waits until it has run (the
// blocking hand-over behind the message boxes and dialogs a worker must ask). Unlike a blocking
// queued invocation it stops waiting once the user-interface thread has shut the hand-over down,
// because that thread then joins the workers and would otherwise wait for itself.
//
// Ownership and threads: constructed on the user-interface thread after the QApplication, owned by
// the application and destroyed after every worker has been joined. run() from any thread;
// shutdown() on the user-interface thread.

#include <functional>
#include <memory>

class QObject;

namespace vq::platform {

class QtUiThread {
 public:
  QtUiThread();
  ~QtUiThread();
  QtUiThread(const QtUiThread&) = delete;
  QtUiThread& operator=(const QtUiThread&) = delete;

  // On the user-interface thread the work runs at once. From another thread it runs there, and
  // run() returns after it has. Returns false, without running it, once shutdown() was called.
  bool run(const std::function<void()>& work);
  // Waiting callers return false at once; work that has not started yet is never started.
  void shutdown();
  bool isShutDown() const;
  static bool onUiThread();

  struct Shared;  // between the callers and the receiver; defined in the .cpp

 private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<QObject> receiver_;
};

}  // namespace vq::platform
