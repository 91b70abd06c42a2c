#pragma once
// Runs the two graph dialogs modally for the graph commands. The Qt backend shows the real
// dialogs bound to the models; tests script the user's actions on the models.
//
// Threads: user-interface thread only. The models outlive the call.

namespace vq {

class GraphDialogModel;
class GraphChooserModel;

class GraphDialogs {
 public:
  virtual ~GraphDialogs() = default;
  // The graph definition dialog; true when left with OK (the backend closes it on OK only when the
  // model's okError() is empty, and shows that text otherwise).
  virtual bool runGraphDialog(GraphDialogModel& model, int graphNumber) = 0;
  // The graph chooser; true when left with OK.
  virtual bool runGraphChooser(GraphChooserModel& model) = 0;
};

}  // namespace vq
