#pragma once
// The graph chooser, bound to a GraphChooserModel: one radio per graph slot labelled
// "%d Kurve (rot)" ... (empty for a slot without a colour), OK and Cancel. A click goes to the
// model, which leaves a free slot unselected and selects an active graph alone.
//
// Controls are named "graph<slot>", "ok" and "cancel".
//
// Ownership and threads: a stack object of one run; the model and catalogue outlive it.
// User-interface thread only.

#include <QDialog>
#include <array>

#include "core/Catalogue.h"
#include "core/GraphChooserModel.h"

class QRadioButton;

namespace vq {

class GraphChooserDialog : public QDialog {
 public:
  GraphChooserDialog(GraphChooserModel& model, const Catalogue& catalogue,
                     QWidget* parent = nullptr);

 private:
  void refresh();
  GraphChooserModel& model_;
  std::array<QRadioButton*, kGraphCount> radios_{};
};

}  // namespace vq
