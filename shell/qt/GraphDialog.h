#pragma once
// The graph definition dialog, bound to a GraphDialogModel: three source columns of port
// radios ("Kein Messgerät" in the second and third), the operator radios between them, a
// correction row per column ("+", "-", "*", "/", "kein" and the value) and the eight colour
// radios. Every click and edit goes to the model and the whole state is shown again, because the
// model may refuse a click or change other controls. OK closes only when the model finds nothing
// to object to; otherwise its message is shown and the dialog stays.
//
// Controls are named for tests: "port<column>_<port>", "noMeter<column>", "op<row>_<code>",
// "corr<column>_<code>", "noCorr<column>", "correction<column>", "colour<index>", "ok", "cancel".
//
// Ownership and threads: a stack object of one run; the model, catalogue and Ui outlive it.
// User-interface thread only.

#include <QDialog>
#include <array>

#include "core/Catalogue.h"
#include "core/GraphDialogModel.h"
#include "platform/Ui.h"

class QLineEdit;
class QRadioButton;

namespace vq {

class GraphDialog : public QDialog {
 public:
  GraphDialog(GraphDialogModel& model, int graphNumber, const Catalogue& catalogue,
              platform::Ui& ui, QWidget* parent = nullptr);

 private:
  QWidget* makeSourceColumn(int column, const GraphDialogTexts& texts);
  QWidget* makeOperatorColumn(int row);
  QWidget* makeCorrection(int column, const GraphDialogTexts& texts);
  QWidget* makeColours(const GraphDialogTexts& texts);
  void tryOk();
  void refresh();

  GraphDialogModel& model_;
  int graphNumber_;
  const Catalogue& catalogue_;
  platform::Ui& ui_;

  std::array<std::array<QRadioButton*, kPortCount>, kGraphColumns> ports_{};
  std::array<QRadioButton*, kGraphColumns> noMeter_{};  // null for column 0
  std::array<std::array<QRadioButton*, 4>, 2> operations_{};
  std::array<std::array<QRadioButton*, 4>, kGraphColumns> correctionOps_{};
  std::array<QRadioButton*, kGraphColumns> noCorrection_{};
  std::array<QLineEdit*, kGraphColumns> corrections_{};
  std::array<QRadioButton*, kGraphColours> colours_{};
};

}  // namespace vq
