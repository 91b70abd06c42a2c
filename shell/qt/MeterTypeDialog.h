#pragma once
// The detection's meter type question, bound to a MeterTypeDialogModel: the text with the port
// number (control1098), the four radio buttons control1000..control1003 ("Metrix 3 1/2 " chosen
// when it opens) and OK, without Cancel. How it is closed does not matter: the model's choice is
// taken either way.
//
// Controls are named "control<id>" and "ok".
//
// Ownership and threads: a stack object of one run, on the user-interface thread (the detection
// waits for it through its hand-over); the model outlives it.

#include <QDialog>
#include <array>

#include "acquisition/MeterTypeDialogModel.h"
#include "platform/Language.h"

class QRadioButton;

namespace vq {

class MeterTypeDialog : public QDialog {
 public:
  MeterTypeDialog(MeterTypeDialogModel& model, Language language, QWidget* parent = nullptr);

 private:
  void refresh();
  MeterTypeDialogModel& model_;
  std::array<QRadioButton*, kMeterTypeRadioCount> radios_{};
};

}  // namespace vq
