#pragma once
// Dialogs and a detection for front ends without a user: tests script the answers, the soak tool
// and the benchmarks leave the script empty, so that every dialog is cancelled and counted.

#include <functional>
#include <vector>

#include "acquisition/AcquisitionDialogs.h"
#include "acquisition/ComMeterModel.h"
#include "acquisition/Detection.h"
#include "acquisition/StartProblemModel.h"
#include "core/GraphChooserModel.h"
#include "core/GraphDialogModel.h"
#include "core/GraphDialogs.h"

namespace vq::fakes {

class ScriptedAcquisitionDialogs : public AcquisitionDialogs {
 public:
  struct Shown {
    StartProblemForm form;
    int number;
    int preselected;
  };
  bool runStartProblem(StartProblemModel& model) override {
    shown.push_back({model.form(), model.number(), model.chosenControl()});
    if (startProblem.empty()) return false;
    auto act = startProblem.front();
    startProblem.erase(startProblem.begin());
    return act(model);
  }
  bool runComMeter(ComMeterModel& model) override {
    ++comMeterRuns;
    return comMeter ? comMeter(model) : false;
  }
  // Answers in order; with none left the dialog is cancelled.
  std::vector<std::function<bool(StartProblemModel&)>> startProblem;
  std::function<bool(ComMeterModel&)> comMeter;
  std::vector<Shown> shown;
  int comMeterRuns = 0;
};

// The user picks `choice` and presses OK.
inline std::function<bool(StartProblemModel&)> choose(StartProblemChoice choice) {
  return [choice](StartProblemModel& m) {
    m.click(m.controlOf(choice));
    return true;
  };
}

class ScriptedGraphDialogs : public GraphDialogs {
 public:
  bool runGraphDialog(GraphDialogModel& model, int graphNumber) override {
    graphNumbers.push_back(graphNumber);
    return onDialog ? onDialog(model) : false;
  }
  bool runGraphChooser(GraphChooserModel&) override { return false; }
  std::function<bool(GraphDialogModel&)> onDialog;
  std::vector<int> graphNumbers;
};

class CountingDetection : public DetectionLauncher {
 public:
  bool startDetection(DetectionKind kind) override {
    kinds.push_back(kind);
    return true;
  }
  std::vector<DetectionKind> kinds;
};

}  // namespace vq::fakes
