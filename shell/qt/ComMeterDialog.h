#pragma once
// The Com - Meter dialog, bound to a ComMeterModel: per port ("Com 1".."Com 4") a column of
// six radio buttons (Row::NoMeter "Kein Messgerät" and the five meter types) and the device path
// the port stands for, editable and offering the serial devices found on this machine. A click goes
// to the model, which keeps each port's column exclusive; an edit of a path goes to the model.
//
// Under each path the device it names: a USB adapter's vendor, product and serial number, and a
// node's /dev/serial/by-id/ name. Given a lister, the dialog looks for devices again every second
// while it is open, so an adapter plugged in meanwhile is offered at once.
//
// Controls are named "control<id>" (the radio ids of comdlg::kRadio), "path<port>",
// "device<port>" (the label under the path), "ok" and "cancel".
//
// Ownership and threads: a stack object of one run; the model outlives it. User-interface
// thread only.

#include <QDialog>
#include <array>
#include <functional>
#include <vector>

#include "acquisition/ComMeterModel.h"
#include "platform/SerialDevices.h"

class QComboBox;
class QLabel;
class QRadioButton;

namespace vq {

class ComMeterDialog : public QDialog {
 public:
  using Lister = std::function<std::vector<platform::SerialDevice>()>;
  // `devices` are offered in each path field; `relist` (platform::listSerialDevices in the
  // program) finds them again while the dialog is open.
  ComMeterDialog(ComMeterModel& model, const std::vector<platform::SerialDevice>& devices,
                 QWidget* parent = nullptr, Lister relist = {});

  // Looks for the devices again (the timer's work); the paths typed stay as they are.
  void relistDevices();

 private:
  void refresh();
  void showDevice(int port);
  ComMeterModel& model_;
  std::vector<platform::SerialDevice> devices_;
  Lister relist_;
  std::array<std::array<QRadioButton*, kComMeterChoices>, kPortCount> radios_{};
  std::array<QComboBox*, kPortCount> paths_{};
  std::array<QLabel*, kPortCount> deviceLabels_{};
};

}  // namespace vq
