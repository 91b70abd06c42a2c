#pragma once
// The driver of one journey through the real program: a script that runs on a thread of its own
// while the program's user-interface thread goes on as in use, modal dialogs included. Every
// touch of a widget or of the program's state runs on the user-interface thread (onUi); commands
// that open a modal dialog are posted (post) so the script can act inside the dialog's loop.
//
// After each step: the process still answers, no Qt warning came since the step began, and while
// a measurement runs the chart follows (its newest drawn ring slot is the ring's newest).
// A failure prints "journey NAME: FAIL step: why" and ends the process at once with status 1.
//
// Threads: the script's functions run on the journey's thread; the lambdas given to onUi and
// post run on the user-interface thread.

#include <QMetaObject>
#include <QString>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>

namespace vq {
class Application;
class CMainFrame;
}  // namespace vq

namespace vq::journey {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Qt's messages from the start of the process: warnings and worse are kept for the steps' check
// and printed as Qt would.
void installMessageRecorder();
// The warnings recorded since `from` (an index into the recorded list), one a line.
std::string warningsSince(std::size_t from);
std::size_t warningCount();

// Clicks a radio button as the user does. UI thread.
void clickRadio(QWidget* radio);

class Journey {
 public:
  Journey(Application& app, std::string name);
  virtual ~Journey() = default;

  // Starts the script on its thread; join() waits for it.
  void start();
  void join();
  const std::string& name() const { return name_; }

 protected:
  // The journey's steps (see step()).
  virtual void run() = 0;

  // One named step: `body`, then the checks. `follows`: the chart must follow afterwards.
  void step(const std::string& title, const std::function<void()>& body, bool follows = true);
  [[noreturn]] void fail(const std::string& why);
  void expect(bool ok, const std::string& why) {
    if (!ok) fail(why);
  }

  // Runs `f` on the user-interface thread and returns its result; fails when the thread does
  // not answer within 10 s (a hung program).
  template <class F>
  auto onUi(F f) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(f));
    std::future<R> result = task->get_future();
    QMetaObject::invokeMethod(
        uiObject(), [task] { (*task)(); }, Qt::QueuedConnection);
    if (result.wait_for(10s) != std::future_status::ready)
      fail("the user-interface thread did not answer for 10 s");
    return result.get();
  }
  // Runs `f` on the user-interface thread without waiting (a command that opens a dialog).
  // The returned flag is set once `f` has returned.
  std::shared_ptr<std::atomic<bool>> post(std::function<void()> f);
  // Polls `done` on the user-interface thread every 20 ms until it holds; fails with `what`
  // after `limit`.
  void waitFor(const std::function<bool()>& done, Ms limit, const std::string& what);
  // Lets the program run for `duration` (a dialog held open while samples come in).
  static void hold(Ms duration) { std::this_thread::sleep_for(duration); }

  // --- the program ---
  Application& app() { return app_; }
  CMainFrame& frame();  // UI thread
  // Triggers a menu item of the current menu bar as the user does (the menu's enabling is
  // brought up to date first); false when the item is disabled or missing. UI thread.
  bool triggerMenuItem(int id);
  // The modal widget shown now, on the user-interface thread; null for none.
  static QWidget* modal();
  // The chart's newest drawn slot is the ring's newest (a measurement runs, the chart is not
  // held). UI thread.
  bool chartFollows();
  std::string chartState();  // UI thread
  bool measuring();          // UI thread

  // Waits for a modal widget whose class inherits `className`, returns its object name.
  void waitForModal(const char* className, Ms limit = 10s);
  // Closes the modal widget with Escape (as the user would) and waits until `returned` is set.
  void escapeModal(const std::shared_ptr<std::atomic<bool>>& returned);
  // Presses Return in the modal widget (its default button) and waits until `returned`.
  void acceptModal(const std::shared_ptr<std::atomic<bool>>& returned);
  // Answers the first start's language dialog.
  void answerFirstStart(bool german);
  // A file dialog of the program, opened by its menu item and answered with `path`.
  void answerFileDialog(int command, const std::string& path, const std::string& title);
  // Maximum speed, Start, and samples on the chart.
  void startMeasuring();

 private:
  static QObject* uiObject();
  void thread();

  Application& app_;
  std::string name_;
  std::string step_ = "start-up";
  int stepNo_ = 0;
  std::thread thread_;
};

}  // namespace vq::journey
