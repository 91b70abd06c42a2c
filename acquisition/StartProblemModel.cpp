/*
 * Turns the four radio buttons of the start question into a choice and back. Controls are
 * translated to positions in kRadios, and these positions index both the members and the caption
 * rows, so the three orders must agree. The form picks the rows and the meaning of the first two
 * buttons, while deleting and aborting stay on the same buttons in both.
 */
#include "acquisition/StartProblemModel.h"

#include "core/TextPattern.h"

namespace vq {

namespace {

constexpr std::array<Row, 5> kGraphFormRows = {
    Row::GraphFormModifyGraph, Row::GraphFormModifyComport, Row::GraphFormDeleteGraph,
    Row::GraphFormAbortStart, Row::GraphFormQuestion};
// The first two rows are swapped against the graph form, matching the swap in choiceOf.
constexpr std::array<Row, 5> kPortFormRows = {Row::PortFormModifyComport, Row::PortFormModifyGraph,
                                              Row::PortFormDeleteComport, Row::PortFormAbortStart,
                                              Row::PortFormQuestion};

int indexOf(int control) {
  for (std::size_t i = 0; i < startdlg::kRadios.size(); ++i)
    if (startdlg::kRadios[i] == control) return static_cast<int>(i);
  return -1;
}

}  // namespace

StartProblemModel::StartProblemModel(const Catalogue& catalogue, StartProblemForm form, int number)
    : catalogue_(catalogue), form_(form), number_(number) {
  // The safe way on: drop the broken graph, or go and assign the idle port.
  click(form == StartProblemForm::GraphWithoutPort ? startdlg::Radio1102 : startdlg::Radio1101);
}

const std::array<Row, 5>& StartProblemModel::rows() const {
  return form_ == StartProblemForm::GraphWithoutPort ? kGraphFormRows : kPortFormRows;
}

std::string StartProblemModel::caption(int control) const {
  const int i = indexOf(control);
  return i < 0 ? std::string() : catalogue_.text(rows()[i]);
}

std::string StartProblemModel::question() const {
  return substituteNumber(catalogue_.text(rows()[4]), number_);
}

std::string StartProblemModel::cancelCaption() const { return catalogue_.text(Row::Abort); }

void StartProblemModel::click(int control) {
  const int chosen = indexOf(control);
  if (chosen < 0) return;
  for (int i = 0; i < 4; ++i) members_[i] = i == chosen ? 0 : 1;
}

int StartProblemModel::member(int control) const {
  const int i = indexOf(control);
  return i < 0 ? -1 : members_[i];
}

// The constructor has already clicked a valid radio and later clicks only move the 0, so the loop
// finds one.
int StartProblemModel::chosenControl() const {
  for (int i = 0; i < 4; ++i)
    if (members_[i] == 0) return startdlg::kRadios[i];
  return startdlg::Radio1104;
}

// Control 1101, for example, means ModifyGraph in the graph form and ModifyComport in the port
// form. An id that is no radio button counts as AbortStart.
StartProblemChoice StartProblemModel::choiceOf(int control) const {
  const bool graphForm = form_ == StartProblemForm::GraphWithoutPort;
  switch (control) {
    case startdlg::Radio1101:
      return graphForm ? StartProblemChoice::ModifyGraph : StartProblemChoice::ModifyComport;
    case startdlg::Radio1100:
      return graphForm ? StartProblemChoice::ModifyComport : StartProblemChoice::ModifyGraph;
    case startdlg::Radio1102:
      return StartProblemChoice::DeleteAndStart;
    default:
      return StartProblemChoice::AbortStart;
  }
}

// Searches through choiceOf instead of keeping a second table, so the two directions cannot drift
// apart. ModifyComport gives 1100 in the graph form and 1101 in the port form.
int StartProblemModel::controlOf(StartProblemChoice choice) const {
  for (int control : startdlg::kRadios)
    if (choiceOf(control) == choice) return control;
  return startdlg::Radio1104;
}

}  // namespace vq
