#pragma once
// The start problem question, bound to a StartProblemModel: the question (id 1103) and four
// radio buttons (ids 1101, 1100, 1102, 1104) in the form the model was made for, OK and
// Cancel captioned from Row::Abort. A click goes to the model, which keeps the four exclusive.
//
// Controls are named "control<id>", "ok" and "cancel".
//
// Ownership and threads: a stack object of one run; the model outlives it. User-interface
// thread only.

#include <QDialog>
#include <array>

#include "acquisition/StartProblemModel.h"

class QRadioButton;

namespace vq {

class StartProblemDialog : public QDialog {
 public:
  explicit StartProblemDialog(StartProblemModel& model, QWidget* parent = nullptr);

 private:
  void refresh();
  StartProblemModel& model_;
  std::array<QRadioButton*, startdlg::kRadios.size()> radios_{};
};

}  // namespace vq
