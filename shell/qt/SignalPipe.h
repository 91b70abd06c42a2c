#pragma once
// SIGINT and SIGTERM through a self-pipe: the handler only writes one byte; a socket notifier on
// the user-interface thread reads it and calls the callback there, so ending the program on a
// signal goes the normal way (closing the main window saves the settings and ends a recording).
//
// Ownership and threads: one per process, made on the user-interface thread after the
// QApplication; the destructor restores the previous handlers. The callback runs on the
// user-interface thread from the event loop, also inside modal dialogs.

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace vq {

class SignalPipe {
 public:
  explicit SignalPipe(std::function<void(int signal)> onSignal);
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  bool installed() const { return notifier_ != nullptr; }
  // How many signals arrived so far (any thread).
  static int received();

 private:
  void drain();

  std::function<void(int)> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vq
