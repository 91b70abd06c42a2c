/*
 * Turns clicks on radio control ids into one chosen meter type per port. An id is looked up in the
 * control table to get a port and a choice, which index the member table shared by clicks and
 * queries. The constructor fills that table from the ports' current types.
 */
#include "acquisition/ComMeterModel.h"

namespace vq {

namespace {

// Id 1002, for example, gives port 1, choice 2. On failure both outputs are past the end and must
// not be used as indexes.
bool locate(int id, int& port, int& choice) {
  for (port = 0; port < kPortCount; ++port)
    for (choice = 0; choice < kComMeterChoices; ++choice)
      if (comdlg::kRadio[port][choice] == id) return true;
  return false;
}

}  // namespace

ComMeterModel::ComMeterModel(const Catalogue& catalogue, const Tables& tables)
    : catalogue_(catalogue) {
  for (int p = 0; p < kPortCount; ++p) {
    const int type = tables.ports[p].meterType;
    // A type outside the table falls back to no meter, so each port starts with one choice.
    choose(p, type >= 0 && type < kComMeterChoices ? type : meter::None);
  }
}

std::string ComMeterModel::portLabel(int port) { return "Com " + std::to_string(port + 1); }

std::string ComMeterModel::choiceCaption(int choice) const {
  if (choice == meter::None) return catalogue_.text(Row::NoMeter);
  const MeterRow* row = choice < kComMeterChoices ? meterRow(choice) : nullptr;
  return row != nullptr ? row->name : "";
}

std::string ComMeterModel::cancelCaption() const { return catalogue_.text(Row::Abort); }

bool ComMeterModel::click(int id) {
  int port, choice;
  if (!locate(id, port, choice)) return false;
  choose(port, choice);
  return true;
}

void ComMeterModel::choose(int port, int choice) {
  if (port < 0 || port >= kPortCount || choice < 0 || choice >= kComMeterChoices) return;
  for (int c = 0; c < kComMeterChoices; ++c) members_[port][c] = c == choice ? 0 : 1;
}

int ComMeterModel::member(int id) const {
  int port, choice;
  return locate(id, port, choice) ? members_[port][choice] : -1;
}

int ComMeterModel::chosenType(int port) const {
  for (int c = 0; c < kComMeterChoices; ++c)
    if (members_[port][c] == 0) return c;
  return meter::None;
}

}  // namespace vq
