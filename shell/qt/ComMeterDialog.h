#pragma once
// The Com - Meter dialog, bound to a ComMeterModel: per port ("Com 1".."Com 4") a column of
// six radio buttons (Row::NoMeter "Kein Messgerät" and the five meter types) and the device path
// the port stands for, editable and offering the serial devices found on this machine. A click goes
// to the model, which keeps each port's column exclusive; an edit of a path goes to the model.
//
// Controls are named "control<id>" (the radio ids of comdlg::kRadio), "path<port>", "ok" and
// "cancel".
//
// Ownership and threads: a stack object of one run; the model outlives it. User-interface
// thread only.

#include <QDialog>
#include <array>
#include <vector>

#include "acquisition/ComMeterModel.h"
#include "platform/SerialDevices.h"

class QComboBox;
class QRadioButton;

namespace vq {

class ComMeterDialog : public QDialog {
 public:
  // `devices` are offered in each path field (platform::listSerialDevices() in the program).
  ComMeterDialog(ComMeterModel& model, const std::vector<platform::SerialDevice>& devices,
                 QWidget* parent = nullptr);

 private:
  void refresh();
  ComMeterModel& model_;
  std::array<std::array<QRadioButton*, kComMeterChoices>, kPortCount> radios_{};
  std::array<QComboBox*, kPortCount> paths_{};
};

}  // namespace vq
