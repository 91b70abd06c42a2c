/*
 * Holds the dialog's choices in small arrays indexed by column or operator row and changes them
 * only through checked clicks and edits. A factory fills the state first, either with presets or
 * from a stored graph; the click methods then alter it, and the query methods read it back for
 * display. Each correction exists as a number and as the text in its field, and the two can part
 * while the user types. Before the result is taken, okError() decides whether the state may leave
 * the dialog.
 */
#include "core/GraphDialogModel.h"

#include <cfloat>
#include <cmath>

#include "platform/NumberFormat.h"

namespace vq {

namespace {

constexpr int kPorts = kPortCount;

bool validPort(int32_t port) { return port >= 0 && port < kPorts; }

// A correction field holds one number; blanks around it are allowed.
bool parseCorrection(const std::string& text, Language lang, float& value) {
  // If no number can be read, end stays at begin, so an empty field is refused rather than taken
  // as 0.
  const char* begin = text.c_str();
  const char* end = begin;
  const double d = platform::parseDouble(begin, lang, &end);
  if (end == begin) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (end != begin + text.size()) return false;  // trailing text, or an embedded NUL
  // The range is tested while the value is still a double: 1e39 is finite there but too large for
  // a float, and the cast below would be undefined.
  if (!std::isfinite(d) || d > FLT_MAX || d < -FLT_MAX) return false;
  value = static_cast<float>(d);
  return true;
}

}  // namespace

// The sentence is joined from catalogue pieces without adding blanks, so the pieces must bring
// their own spacing. The column counts from 1 here, unlike the model's column indices.
std::string undefinedMeterMessage(const Catalogue& catalogue, int graphNumber, int column) {
  std::string text = catalogue.text(Row::AtGraph);
  text += std::to_string(graphNumber);
  text += catalogue.text(Row::IsThe);
  text += std::to_string(column);
  text += catalogue.text(Row::MeterNotDefined);
  return text;
}

GraphDialogModel GraphDialogModel::forNewGraph(const std::array<GraphRecord, kGraphCount>& graphs,
                                               Language lang) {
  GraphDialogModel m(lang);
  for (const GraphRecord& g : graphs) {
    // Free slots are skipped so that a colour left in them blocks nothing. The range check comes
    // before the colour is used as an index.
    if (!g.slotFree && g.colour >= 0 && g.colour < kGraphColours) m.colourInUse_[g.colour] = true;
  }
  m.port_ = {0, kNoSource, kNoSource};
  for (int c = 0; c < kGraphColumns; ++c) m.setCorrection(c, 0.0f);
  // With colours 0, 1 and 3 in use this picks 2; with all in use, colour_ keeps its initial
  // kNoColour.
  for (int c = 0; c < kGraphColours; ++c) {
    if (!m.colourInUse_[c]) {
      m.colour_ = c;
      break;
    }
  }
  return m;
}

GraphDialogModel GraphDialogModel::forGraph(const std::array<GraphRecord, kGraphCount>& graphs,
                                            int slot, Language lang) {
  // Starting from the new-graph state fills colourInUse_; the presets are then overwritten. An
  // active graph's own colour is marked as in use too.
  GraphDialogModel m = forNewGraph(graphs, lang);
  // A slot outside the table falls back to slot 0, so the access stays in range.
  const GraphRecord& g =
      graphs[static_cast<std::size_t>(slot >= 0 && slot < kGraphCount ? slot : 0)];
  for (int c = 0; c < kGraphColumns; ++c) {
    // Stored fields are checked one by one, and an invalid one becomes "none". Column 0 can thus
    // open without a port, which okError() reports.
    m.port_[c] = validPort(g.source[c]) ? g.source[c] : kNoSource;
    m.correctionOp_[c] = validCode(g.correctionOp[c]) ? g.correctionOp[c] : op::None;
    m.setCorrection(c, g.correction[c]);
  }
  for (int r = 0; r < 2; ++r)
    m.operation_[r] = validCode(g.operation[r]) ? g.operation[r] : op::None;
  m.colour_ = (g.colour >= 0 && g.colour < kGraphColours) ? g.colour : kNoColour;
  return m;
}

GraphDialogTexts GraphDialogModel::texts(const Catalogue& catalogue) {
  GraphDialogTexts t;
  t.cancel = catalogue.text(Row::Abort);
  t.noMeter = catalogue.text(Row::NoMeter);
  t.correctionRow = catalogue.text(Row::OffsetValue);
  t.colourRow = catalogue.text(Row::Colour);
  for (int c = 0; c < kGraphColours; ++c) t.colourNames[c] = catalogue.text(kColourNameRows[c]);
  t.noCorrection = catalogue.text(Row::NoWord);
  return t;
}

// Writes number, text and valid flag together, so the field matches its value again. The text has
// six significant digits while the number keeps full float precision: 0.1234567 shows as 0.123457.
// The column is not checked here; callers pass a valid one.
void GraphDialogModel::setCorrection(int column, float value) {
  correction_[column] = value;
  char buf[64];
  platform::formatText(buf, sizeof buf, lang_, "%.6g", static_cast<double>(value));
  correctionText_[column] = buf;
  correctionTextValid_[column] = true;
}

void GraphDialogModel::clickPort(int column, int port) {
  if (!validColumn(column) || !validPort(port)) return;
  if (column == 2 && port_[1] == kNoSource) {
    clickNoMeter(2);  // refused: a third source needs a second one
    return;
  }
  // Must run before the port is stored, because it looks at the old one. A column that gains its
  // first source starts with "+"; moving from one port to another keeps the operator already
  // chosen.
  if (column > 0 && port_[column] == kNoSource) operation_[column - 1] = op::Add;
  port_[column] = port;
}

void GraphDialogModel::clickNoMeter(int column) {
  if (column != 1 && column != 2) return;
  port_[column] = kNoSource;
  // Operator row column - 1 joins this column to what stands before it, so it has no meaning once
  // the source is gone.
  operation_[column - 1] = op::None;
  correctionOp_[column] = op::None;
  setCorrection(column, 0.0f);
}

void GraphDialogModel::clickOperation(int row, int32_t code) {
  if ((row != 0 && row != 1) || !validCode(code)) return;
  // Row 0 needs a source in column 1 and row 1 one in column 2; without it the click changes
  // nothing.
  if (port_[row + 1] == kNoSource) return;
  operation_[row] = code;
}

void GraphDialogModel::clickCorrectionOp(int column, int32_t code) {
  if (!validColumn(column) || !validCode(code)) return;
  // Column 0 is exempt because it has no "no meter" state of its own, so its correction can be set
  // even before a port is chosen.
  if (column > 0 && port_[column] == kNoSource) return;
  correctionOp_[column] = code;
}

void GraphDialogModel::clickNoCorrection(int column) {
  if (!validColumn(column)) return;
  correctionOp_[column] = op::None;
  setCorrection(column, 0.0f);
}

void GraphDialogModel::editCorrection(int column, const std::string& text) {
  if (!validColumn(column)) return;
  if (column > 0 && port_[column] == kNoSource) {
    // Rebuilds the text from the kept number, which discards what was typed when the dialog shows
    // the state again.
    setCorrection(column, correction_[column]);
    return;
  }
  correctionText_[column] = text;
  float value = 0.0f;
  correctionTextValid_[column] = parseCorrection(text, lang_, value);
  // A failed parse leaves the last good number in place: changing "2.5" to "2.5x" still gives 2.5
  // from correctionValue(), but the cleared flag holds up OK.
  if (correctionTextValid_[column]) correction_[column] = value;
}

void GraphDialogModel::clickColour(int colour) {
  if (colour < 0 || colour >= kGraphColours) return;
  // A colour in use is never selected by a click; clicking the one currently selected only clears
  // the selection.
  if (colourInUse_[colour]) {
    if (colour_ == colour) colour_ = kNoColour;  // the clicked radio stays unselected
    return;
  }
  colour_ = colour;
}

bool GraphDialogModel::portSelected(int column, int port) const {
  return validColumn(column) && validPort(port) && port_[column] == port;
}

bool GraphDialogModel::noMeter(int column) const {
  return (column == 1 || column == 2) && port_[column] == kNoSource;
}

bool GraphDialogModel::operationSelected(int row, int32_t code) const {
  return (row == 0 || row == 1) && validCode(code) && operation_[row] == code;
}

bool GraphDialogModel::correctionOpSelected(int column, int32_t code) const {
  return validColumn(column) && validCode(code) && correctionOp_[column] == code;
}

bool GraphDialogModel::noCorrection(int column) const {
  return validColumn(column) && correctionOp_[column] == op::None;
}

const std::string& GraphDialogModel::correctionText(int column) const {
  // Static, so the reference returned for an invalid column stays valid after the call.
  static const std::string empty;
  return validColumn(column) ? correctionText_[column] : empty;
}

bool GraphDialogModel::colourSelected(int colour) const {
  return colour >= 0 && colour < kGraphColours && colour_ == colour;
}

int32_t GraphDialogModel::selectedPort(int column) const {
  return validColumn(column) ? port_[column] : kNoSource;
}

int32_t GraphDialogModel::selectedOperation(int row) const {
  return (row == 0 || row == 1) ? operation_[row] : op::None;
}

int32_t GraphDialogModel::selectedCorrectionOp(int column) const {
  return validColumn(column) ? correctionOp_[column] : op::None;
}

float GraphDialogModel::correctionValue(int column) const {
  return validColumn(column) ? correction_[column] : 0.0f;
}

int32_t GraphDialogModel::selectedColour() const { return colour_; }

std::string GraphDialogModel::okError(const Catalogue& catalogue, int graphNumber) const {
  if (port_[0] == kNoSource) return undefinedMeterMessage(catalogue, graphNumber, 1);
  // Columns set to no correction are checked as well, so bad text there also blocks OK. Columns
  // without a meter pass, since their text is always rewritten by setCorrection().
  for (int c = 0; c < kGraphColumns; ++c) {
    if (!correctionTextValid_[c]) return catalogue.text(Row::InvalidValue);
  }
  return {};
}

}  // namespace vq
