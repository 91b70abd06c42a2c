#pragma once
// The meter type question of the detection as a plain model: the text
// "... COM%d ..." with the port number, and a radio button for every serial meter of the table
// ("Metrix 3 1/2 ", "Metrix 3 3/4", "Metrix 4 1/2", "VC 506", "GDM 705") and one for no meter, so
// that a meter the probe took for another kind can still be named. Each radio has a member that is
// 0 when it is chosen and 1 otherwise. The first type is chosen when the dialog opens. OK is the
// only button.
//
// Ownership and threads: the detection makes one per question on its own thread and hands it to
// DetectUi, whose backend shows the dialog on the user-interface thread while the detection
// waits; only one thread touches the model at a time.

#include <array>
#include <cstdint>
#include <string>

#include "core/MeterTable.h"
#include "platform/Language.h"

namespace vq {

inline constexpr int kMeterTypeRadioCount = kSerialMeterTypeCount + 1;

class MeterTypeDialogModel {
 public:
  // `portNumber` is 1..4 (COM1..COM4).
  explicit MeterTypeDialogModel(int portNumber);

  int portNumber() const { return portNumber_; }
  // The question (control 1098): Row::MeterFoundWhichType with the port number.
  std::string text(Language language) const;
  // The radio buttons (controls 1000..1005), top to bottom: a meter type's name ("" for the
  // last one, no meter), and its text as shown.
  static const char* radioLabel(int index);
  static std::string radioText(int index, Language language);
  static constexpr int radioControlId(int index) { return 1000 + index; }

  // A click on radio `index` (0..kMeterTypeRadioCount - 1) chooses it alone; other indices are
  // ignored.
  void click(int index);
  int member(int index) const;
  // The MeterType code of the chosen radio; meter::None for no meter.
  int8_t chosenMeterType() const;

 private:
  int portNumber_;
  std::array<int, kMeterTypeRadioCount> members_{};
};

}  // namespace vq
