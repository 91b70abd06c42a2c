/*
 * Keeps the choice of a meter type as an array with 0 for the chosen radio and 1 for the others.
 * The constructor sets the first radio to 0 and a click rewrites the whole array, so exactly one 0
 * exists whenever the type is looked up.
 */
#include "acquisition/MeterTypeDialogModel.h"

#include "core/Catalogue.h"
#include "core/TextPattern.h"

namespace vq {

namespace {

// The dialog's text of the first type carries a space of its own.
constexpr const char* kFirstLabel = "Metrix 3 1/2 ";

}  // namespace

MeterTypeDialogModel::MeterTypeDialogModel(int portNumber) : portNumber_(portNumber) {
  members_.fill(1);
  members_[0] = 0;
}

std::string MeterTypeDialogModel::text(Language language) const {
  return substituteNumber(Catalogue::text(language, Row::MeterFoundWhichType), portNumber_);
}

const char* MeterTypeDialogModel::radioLabel(int index) {
  if (index < 0 || index >= kSerialMeterTypeCount) return "";
  return index == 0 ? kFirstLabel : meterRows()[static_cast<std::size_t>(index)].name;
}

std::string MeterTypeDialogModel::radioText(int index, Language language) {
  if (index == kSerialMeterTypeCount) return Catalogue::text(language, Row::NoMeter);
  return radioLabel(index);
}

void MeterTypeDialogModel::click(int index) {
  if (index < 0 || index >= kMeterTypeRadioCount) return;
  for (int i = 0; i < kMeterTypeRadioCount; ++i) members_[i] = i == index ? 0 : 1;
}

// An index outside the radios reads as not chosen.
int MeterTypeDialogModel::member(int index) const {
  return index >= 0 && index < kMeterTypeRadioCount ? members_[index] : 1;
}

int8_t MeterTypeDialogModel::chosenMeterType() const {
  for (int i = 0; i < kSerialMeterTypeCount; ++i) {
    if (members_[i] == 0) return meterRows()[static_cast<std::size_t>(i)].type;
  }
  // Reached when the 0 sits on the last radio, which has no row in the meter table and so lies
  // outside the loop.
  return meter::None;
}

}  // namespace vq
