#pragma once
// The Options dialog, bound to an OptionsModel: the time display switch (id 1000, a click toggles
// it), and three read-only fields with up-down controls and labels, by id: zoom factor (field
// 1078, up-down 1076, label 1092), data storage size (1082, 1080, 1081) and trace-back size
// (1084, 1085, 1083). The fields show the model's table entries; Cancel is captioned from
// Row::Abort. Centred.
//
// Controls are named "control<id>"; the up-down's two arrows "control<id>Up" and
// "control<id>Down"; "ok" and "cancel".
//
// Ownership and threads: a stack object of one run; the model outlives it. User-interface
// thread only.

#include <QDialog>
#include <array>

#include "core/Catalogue.h"
#include "shell/OptionsModel.h"

class QCheckBox;
class QGridLayout;
class QLineEdit;

namespace vq {

class OptionsDialog : public QDialog {
 public:
  OptionsDialog(OptionsModel& model, const Catalogue& catalogue, QWidget* parent = nullptr);

 private:
  void addChoice(QGridLayout* grid, int row, OptionsChoice choice, const QString& label,
                 int labelId, int fieldId, int upDownId);
  void step(OptionsChoice choice, int delta);
  void refresh();

  OptionsModel& model_;
  QCheckBox* time_;
  std::array<QLineEdit*, 3> fields_{};
};

struct OptionsOutcome {
  bool accepted = false;
  OptionsResult result = OptionsResult::Applied;  // meaningful when accepted
};

// The Options command: runs the dialog and, on OK, applies it (applyOptions). The chart view
// then sets its vertical scroll position to 0 (OK only) and redraws itself completely (OK and
// Cancel). RingFailed means not even the fallback ring exists: the program must end with exit
// code 1.
[[nodiscard]] OptionsOutcome runOptions(QWidget* parent, AppSettings& settings, SampleRing& ring,
                                        platform::MessageBus& bus, const Catalogue& catalogue);

}  // namespace vq
