#pragma once
// The meter type question of the detection as a plain model: the text
// "... COM%d ..." with the port number, four radio buttons "Metrix 3 1/2 ", "Metrix 3 3/4",
// "Metrix 4 1/2" and "VC 506", each with a member that is 0 when it is chosen and 1 otherwise.
// "Metrix 3 1/2 " is chosen when the dialog opens. OK is the only button.
//
// Ownership and threads: the detection makes one per question on its own thread and hands it to
// DetectUi, whose backend shows the dialog on the user-interface thread while the detection
// waits; only one thread touches the model at a time.

#include <array>
#include <cstdint>
#include <string>

#include "platform/Language.h"

namespace vq {

inline constexpr int kMeterTypeRadioCount = 4;

class MeterTypeDialogModel {
 public:
  // `portNumber` is 1..4 (COM1..COM4).
  explicit MeterTypeDialogModel(int portNumber);

  int portNumber() const { return portNumber_; }
  // The question (control 1098): Row::MeterFoundWhichType with the port number.
  std::string text(Language language) const;
  // The radio buttons (controls 1000..1003), left to right.
  static const char* radioLabel(int index);
  static constexpr int radioControlId(int index) { return 1000 + index; }

  // A click on radio `index` (0..3) chooses it alone; other indices are ignored.
  void click(int index);
  int member(int index) const;
  // The MeterType code of the chosen radio: 1 Metrix 3 1/2 .. 4 VC 506.
  int8_t chosenMeterType() const;

 private:
  int portNumber_;
  std::array<int, kMeterTypeRadioCount> members_{0, 1, 1, 1};
};

}  // namespace vq
