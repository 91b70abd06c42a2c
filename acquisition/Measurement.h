#pragma once
// The commands of the menu "Start / Stop": Start (also msg::Start), Stop, Restart and Clear
// Display, and their enabling.
//
// Start: the consistency loop between graphs and ports (StartProblemDialog, with graph change and
// meter assignment as repairs), the detection when no graph is defined, the connection setup of
// every assigned port, the readers' start events, the poll timer, setUpdateRate and the time axis.
// Stop: the readers' stop (their acknowledgements within 500 ms), the timer, the recording, the
// connections. Restart and Clear Display begin a new series in the ring.
//
// Ownership: the main frame owns one; the context and the UpdateRate must outlive it.
// Threads: user-interface thread only.

#include "acquisition/MeasurementContext.h"
#include "acquisition/StartProblemModel.h"
#include "acquisition/UpdateRate.h"

namespace vq {

enum class StartResult {
  Running,    // the measurement runs
  Detecting,  // no graph was defined: the detection was started (it posts msg::Start)
  Aborted,    // the user ended it in StartProblemDialog
  Failed,     // a connection or the timer failed; everything opened is closed again
};

class Measurement {
 public:
  Measurement(const MeasurementContext& ctx, UpdateRate& rate) : ctx_(ctx), rate_(rate) {}

  StartResult start();
  // Returns false when a reader did not acknowledge the stop within kStopWait (the connections
  // are closed all the same: close() waits for the calls inside them).
  bool stop();
  // Restart and Clear Display.
  void restart();

  bool canStart() const;
  bool canStop() const;
  bool canClearDisplay() const;
  bool canRestart() const;

 private:
  enum class Check { Consistent, Detect, Abort };
  Check checkConsistency();
  // One pass over the graphs (marking the ports they use) or over the ports.
  void checkGraphs(bool used[kPortCount], bool& changed, bool& abort);
  void checkPorts(const bool used[kPortCount], bool& changed, bool& abort);
  bool runStartProblem(StartProblemForm form, int number, StartProblemChoice& choice);
  void modifyGraph(int slot);
  void modifyComport();
  bool openConnections();
  void postAbortRedraw();

  const MeasurementContext& ctx_;
  UpdateRate& rate_;
};

}  // namespace vq
