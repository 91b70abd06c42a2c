#pragma once
// DetectUi of the program: the detect thread's meter type question and its table changes are
// handed over to the user-interface thread (QtUiThread) and waited for there. After the hand-over
// has been shut down at program end the question answers false and the work is skipped, so the
// shutdown's join of the detect thread cannot wait for itself.
//
// Ownership: the application owns it; the QtUiThread and the Dialogs outlive it.
// Threads: called from the detect thread.

#include "acquisition/DetectUi.h"
#include "platform/qt/QtUiThread.h"
#include "shell/Dialogs.h"

namespace vq {

class FrameDetectUi : public DetectUi {
 public:
  explicit FrameDetectUi(platform::QtUiThread& uiThread) : uiThread_(uiThread) {}
  void setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

  bool runMeterTypeDialog(MeterTypeDialogModel& model) override {
    bool ok = false;
    uiThread_.run([&] { ok = dialogs_ && dialogs_->runMeterTypeDialog(model); });
    return ok;
  }
  void runOnUiThread(const std::function<void()>& work) override { uiThread_.run(work); }

 private:
  platform::QtUiThread& uiThread_;
  Dialogs* dialogs_ = nullptr;
};

}  // namespace vq
