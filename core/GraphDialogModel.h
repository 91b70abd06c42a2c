#pragma once
// The rules of the graph definition dialog as a plain model. The Qt dialog shows
// the model's state and calls the model for every click and edit; after each call it shows the
// whole state again, because a click can change other controls or be refused.
//
// Controls: three source columns (0..2), each with port radios "Com 1".."Com 4"; columns 1 and 2
// also have "Kein Messgerät". Two operator rows between the columns (0: column 0 with 1, 1: the
// result with column 2), each "+", "-", "*", "/" (operator codes 1..4). Per column a correction
// row "+", "-", "*", "/", "kein" and a correction edit field. Eight colour radios (colour 0..7).
// Every control stays enabled; a refused click is undone by the model.
//
// Ownership and threads: a model lives for one run of the dialog, made by the graph command on
// the user-interface thread and used only there. It keeps no reference to the tables.

#include <array>
#include <cstdint>
#include <string>

#include "core/Catalogue.h"
#include "core/GraphColours.h"
#include "core/Tables.h"
#include "platform/Language.h"

namespace vq {

inline constexpr int kGraphColumns = 3;
inline constexpr int kGraphColours = kGraphColourCount;

// The texts that the dialog code sets from the catalogue (UTF-8), taken when the dialog opens.
struct GraphDialogTexts {
  std::string cancel;         // Row::Abort
  std::string noMeter;        // Row::NoMeter, the "Kein Messgerät" radios of columns 1 and 2
  std::string correctionRow;  // Row::OffsetValue, caption of the correction row
  std::string colourRow;      // Row::Colour, caption of the colour row
  std::array<std::string, kGraphColours> colourNames;  // kColourNameRows
  std::string noCorrection;                            // Row::NoWord, the "kein" radios
};

// "Bei Kurve N ist\ndas C. Messgerät nicht definiert!" for graph number N and column number C
// (1..3), in the current language.
std::string undefinedMeterMessage(const Catalogue& catalogue, int graphNumber, int column);

class GraphDialogModel {
 public:
  // What GraphNew presets: column 0 on Com 1, columns 1 and 2 without a meter, no operators,
  // every correction "kein" with 0, the lowest colour that no active graph uses (none if all are
  // used). `graphs` gives the colours in use; `lang` the number format of the edit fields.
  static GraphDialogModel forNewGraph(const std::array<GraphRecord, kGraphCount>& graphs,
                                      Language lang);
  // What GraphChange presets from slot `slot`'s fields.
  static GraphDialogModel forGraph(const std::array<GraphRecord, kGraphCount>& graphs, int slot,
                                   Language lang);

  static GraphDialogTexts texts(const Catalogue& catalogue);

  // --- user actions (out-of-range indices are ignored) ---
  void clickPort(int column, int port);
  void clickNoMeter(int column);                     // column 1 or 2
  void clickOperation(int row, int32_t code);        // row 0 or 1, code 1..4
  void clickCorrectionOp(int column, int32_t code);  // code 1..4
  void clickNoCorrection(int column);
  // The edit field's new text. Taken into the state unless the column has no meter, where the
  // text returns to the stored value's; text that is no number is kept but refused at OK.
  // A port click in column 2 while column 1 has no meter puts column 2 back on "Kein Messgerät"
  // as its own radio would.
  void editCorrection(int column, const std::string& text);
  void clickColour(int colour);

  // --- state shown by the dialog ---
  bool portSelected(int column, int port) const;
  bool noMeter(int column) const;  // always false for column 0
  bool operationSelected(int row, int32_t code) const;
  bool correctionOpSelected(int column, int32_t code) const;
  bool noCorrection(int column) const;
  const std::string& correctionText(int column) const;
  bool colourSelected(int colour) const;

  // The port of a column, or kNoSource when none is selected (or the column has no meter).
  int32_t selectedPort(int column) const;
  // The selected operator code, 0 when none.
  int32_t selectedOperation(int row) const;
  int32_t selectedCorrectionOp(int column) const;
  // The last number taken from the column's edit field.
  float correctionValue(int column) const;
  // The selected colour, kNoColour when none.
  int32_t selectedColour() const;

  // OK: empty when the dialog may close, else the message to show (the dialog stays open).
  // `graphNumber` is the slot + 1, used in the message for a first column without a port.
  std::string okError(const Catalogue& catalogue, int graphNumber) const;

 private:
  explicit GraphDialogModel(Language lang) : lang_(lang) {}
  void setCorrection(int column, float value);
  static bool validColumn(int column) { return column >= 0 && column < kGraphColumns; }
  static bool validCode(int32_t code) { return code >= op::Add && code <= op::Div; }

  Language lang_;
  std::array<bool, kGraphColours> colourInUse_{};
  // Selected port per column, kNoSource for none; for columns 1 and 2 kNoSource means that the
  // column is on "Kein Messgerät". A correction operator of 0 means that "kein" is selected.
  std::array<int32_t, kGraphColumns> port_{kNoSource, kNoSource, kNoSource};
  std::array<int32_t, 2> operation_{op::None, op::None};
  std::array<int32_t, kGraphColumns> correctionOp_{op::None, op::None, op::None};
  std::array<float, kGraphColumns> correction_{0.0f, 0.0f, 0.0f};
  std::array<std::string, kGraphColumns> correctionText_;
  std::array<bool, kGraphColumns> correctionTextValid_{true, true, true};
  int32_t colour_ = kNoColour;
};

}  // namespace vq
