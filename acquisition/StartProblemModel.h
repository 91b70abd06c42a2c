#pragma once
// The rules of StartProblemDialog, which Start shows when graphs and ports do not fit
// together: four radio buttons, each a group of its own whose member is 0 when chosen, kept
// exclusive here; the question text with the graph or port number; the Cancel caption.
//
// Two forms: a graph uses a port without a meter (graph-without-port), or a port with a meter
// feeds no graph (port-without-graph). The same controls stand for different
// choices in the two forms.
//
// A plain model: the Qt dialog binds to it; tests click it. User-interface thread only.

#include <array>
#include <string>

#include "core/Catalogue.h"

namespace vq {

enum class StartProblemForm { GraphWithoutPort, PortWithoutGraph };
enum class StartProblemChoice { ModifyGraph, ModifyComport, DeleteAndStart, AbortStart };

namespace startdlg {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Radio1101 = 1101;
inline constexpr int Radio1100 = 1100;
inline constexpr int Radio1102 = 1102;
inline constexpr int Radio1104 = 1104;
inline constexpr int Question = 1103;
// The radio buttons in their order on the dialog.
inline constexpr std::array<int, 4> kRadios = {Radio1101, Radio1100, Radio1102, Radio1104};
}  // namespace startdlg

class StartProblemModel {
 public:
  // `number`: the graph number (slot + 1) or the port number (index + 1).
  StartProblemModel(const Catalogue& catalogue, StartProblemForm form, int number);

  StartProblemForm form() const { return form_; }
  int number() const { return number_; }

  // Texts, in the catalogue's current language.
  std::string caption(int control) const;  // a radio button's caption; "" for other ids
  std::string question() const;            // the text of control startdlg::Question
  std::string cancelCaption() const;       // "Abbrechen" / "Abort"

  // A click on a radio button: its member becomes 0, the other three 1. Other ids do nothing.
  void click(int control);
  // 0 when chosen, 1 otherwise; -1 for an id that is no radio button.
  int member(int control) const;
  int chosenControl() const;

  StartProblemChoice choice() const { return choiceOf(chosenControl()); }
  StartProblemChoice choiceOf(int control) const;
  int controlOf(StartProblemChoice choice) const;

 private:
  // The captions of the four radio buttons in dialog order, then the question.
  const std::array<Row, 5>& rows() const;

  const Catalogue& catalogue_;
  StartProblemForm form_;
  int number_;
  std::array<int, 4> members_{1, 1, 1, 1};
};

}  // namespace vq
