#pragma once
// What the detect thread needs from the user-interface thread: the meter type question and a
// place to change the tables. Both are blocking hand-overs: the backend runs the work on the
// user-interface thread and returns once it is done, so the detection never shows a window or
// writes the port and graph tables from its own thread. (The retry box goes through
// platform::Ui::messageBox, whose backend does the same hand-over.)
//
// Threads: called from the detect thread only. A backend must stop waiting for the
// user-interface thread once that thread shuts down (answer false, skip the work), because the
// shutdown joins the detect thread and would otherwise wait for itself.

#include <functional>

namespace vq {

class MeterTypeDialogModel;

class DetectUi {
 public:
  virtual ~DetectUi() = default;
  // The meter type question bound to the model; true when it was left with OK.
  virtual bool runMeterTypeDialog(MeterTypeDialogModel& model) = 0;
  // Runs `work` on the user-interface thread and returns after it has run.
  virtual void runOnUiThread(const std::function<void()>& work) = 0;
};

}  // namespace vq
