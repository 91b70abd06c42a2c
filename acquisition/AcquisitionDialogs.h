#pragma once
// Runs the acquisition's modal dialogs. The Qt backend shows the real dialogs bound to the models;
// tests and velquor-tool answer them on the models.
// Threads: user-interface thread only. The models outlive the call.

namespace vq {

class StartProblemModel;
class ComMeterModel;

class AcquisitionDialogs {
 public:
  virtual ~AcquisitionDialogs() = default;
  // StartProblemDialog; true when left with OK.
  virtual bool runStartProblem(StartProblemModel& model) = 0;
  // ComMeterDialog; true when left with OK.
  virtual bool runComMeter(ComMeterModel& model) = 0;
};

}  // namespace vq
