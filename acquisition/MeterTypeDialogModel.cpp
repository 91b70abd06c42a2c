#include "acquisition/MeterTypeDialogModel.h"

#include "core/Catalogue.h"
#include "core/TextPattern.h"

namespace vq {

namespace {
constexpr const char* kRadioLabels[kMeterTypeRadioCount] = {"Metrix 3 1/2 ", "Metrix 3 3/4",
                                                            "Metrix 4 1/2", "VC 506"};
}  // namespace

MeterTypeDialogModel::MeterTypeDialogModel(int portNumber) : portNumber_(portNumber) {}

std::string MeterTypeDialogModel::text(Language language) const {
  return substituteNumber(Catalogue::text(language, Row::MeterFoundWhichType), portNumber_);
}

const char* MeterTypeDialogModel::radioLabel(int index) {
  return index >= 0 && index < kMeterTypeRadioCount ? kRadioLabels[index] : "";
}

void MeterTypeDialogModel::click(int index) {
  if (index < 0 || index >= kMeterTypeRadioCount) return;
  for (int i = 0; i < kMeterTypeRadioCount; ++i) members_[i] = i == index ? 0 : 1;
}

int MeterTypeDialogModel::member(int index) const {
  return index >= 0 && index < kMeterTypeRadioCount ? members_[index] : 1;
}

int8_t MeterTypeDialogModel::chosenMeterType() const {
  for (int i = 0; i < kMeterTypeRadioCount; ++i) {
    if (members_[i] == 0) return static_cast<int8_t>(i + 1);
  }
  return 1;
}

}  // namespace vq
