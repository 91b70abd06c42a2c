/*
 * Plays the part of a user in front of the graph dialog: builds a model from an array of graph
 * records, sends it clicks and edits, and compares what the dialog would then show. The model
 * numbers its columns 0 to 2, and operation row r joins column r + 1 to what stands before it, so
 * a column without a meter also leaves its row without an operator. A click the model refuses is
 * simply without effect, so those tests check for unchanged state. Wrong numbers are reported only
 * by okError, which returns an empty string when the dialog may close.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "core/GraphDialogModel.h"

namespace vq {
namespace {

using Graphs = std::array<GraphRecord, kGraphCount>;

// Occupies slots from 0 upwards, one per colour, with port 0 as source 1; the remaining slots keep
// the record's defaults. The slot index is not checked, so pass at most kGraphCount colours.
Graphs graphsWithColours(std::initializer_list<int32_t> colours) {
  Graphs g{};
  int s = 0;
  for (int32_t c : colours) {
    g[s].slotFree = false;
    g[s].source[0] = 0;
    g[s].colour = c;
    ++s;
  }
  return g;
}

GraphDialogModel newModel(const Graphs& g = Graphs{}) {
  return GraphDialogModel::forNewGraph(g, Language::English);
}

// One column's shown state: port (-1 none), "Kein Messgerät", correction operator, text.
struct Column {
  int port;
  bool noMeter;
  int32_t correctionOp;
  std::string text;
};

// Rebuilds the state from the per-button queries, the same questions a view asks to draw its
// radios, so that a second selected port shows up as a failure instead of being hidden by a single
// getter.
Column columnOf(const GraphDialogModel& m, int c) {
  int port = -1;
  for (int p = 0; p < kPortCount; ++p) {
    if (m.portSelected(c, p)) {
      EXPECT_EQ(port, -1) << "two ports in column " << c;
      port = p;
    }
  }
  // The loop counts from op::Add to op::Div, so it relies on the operator codes being contiguous;
  // op::None remains when no operator radio is on.
  int32_t op = op::None;
  for (int32_t code = op::Add; code <= op::Div; ++code) {
    if (m.correctionOpSelected(c, code)) op = code;
  }
  // The "no correction" radio has to be on exactly when no operator radio is. Checking it here
  // makes each expectColumn call cover that rule as well.
  EXPECT_EQ(m.noCorrection(c), op == op::None) << "column " << c;
  return {port, m.noMeter(c), op, m.correctionText(c)};
}

// Uses EXPECT rather than ASSERT so that one run reports each field that differs, with the column
// number.
void expectColumn(const GraphDialogModel& m, int c, const Column& want) {
  const Column got = columnOf(m, c);
  EXPECT_EQ(got.port, want.port) << "column " << c;
  EXPECT_EQ(got.noMeter, want.noMeter) << "column " << c;
  EXPECT_EQ(got.correctionOp, want.correctionOp) << "column " << c;
  EXPECT_EQ(got.text, want.text) << "column " << c;
}

TEST(GraphDialogPreset, NewGraphStartsOnComOneWithoutOperatorsOrCorrections) {
  const GraphDialogModel m = newModel(graphsWithColours({0, 1}));
  expectColumn(m, 0, {0, false, op::None, "0"});
  expectColumn(m, 1, {-1, true, op::None, "0"});
  expectColumn(m, 2, {-1, true, op::None, "0"});
  for (int r = 0; r < 2; ++r) EXPECT_EQ(m.selectedOperation(r), op::None);
  EXPECT_EQ(m.selectedColour(), 2);  // red and green are taken: blue
  EXPECT_TRUE(m.okError(Catalogue(), 3).empty());
}

TEST(GraphDialogPreset, NoColourWhenAllEightAreUsed) {
  // Colours 0 to 7 fill the eight slots, so the search for an unused colour finds nothing and no
  // colour radio may be on.
  const GraphDialogModel m = newModel(graphsWithColours({0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(m.selectedColour(), kNoColour);
  for (int c = 0; c < kGraphColours; ++c) EXPECT_FALSE(m.colourSelected(c));
}

TEST(GraphDialogPreset, FreeSlotsColoursDoNotCount) {
  // Slot 0 uses colour 0, which makes 1 the lowest colour left. Slot 5 also names colour 1 but
  // stays free, so it must not push the choice on to 2.
  Graphs g = graphsWithColours({0});
  g[5].colour = 1;  // a deleted graph keeps no colour, but a free slot may hold one
  EXPECT_EQ(newModel(g).selectedColour(), 1);
}

TEST(GraphDialogPreset, ChangeShowsTheStoredGraphInItsLanguage) {
  Graphs g = graphsWithColours({6, 4});
  GraphRecord& r = g[0];
  r.source[0] = 3;
  r.source[1] = 1;
  r.source[2] = 0;
  r.operation[0] = op::Sub;
  r.operation[1] = op::Mul;
  r.correctionOp[0] = op::Div;
  r.correction[0] = -0.5f;
  r.correctionOp[1] = op::None;
  // A stored value is shown even when its operator is None. 1234567 is cut to six significant
  // digits and gets a three-digit exponent, and the German comma replaces the point:
  // "1,23457e+006".
  r.correction[1] = 1234567.0f;
  r.correctionOp[2] = op::Add;
  r.correction[2] = 0.000125f;
  const GraphDialogModel m = GraphDialogModel::forGraph(g, 0, Language::German);
  expectColumn(m, 0, {3, false, op::Div, "-0,5"});
  expectColumn(m, 1, {1, false, op::None, "1,23457e+006"});
  expectColumn(m, 2, {0, false, op::Add, "0,000125"});
  EXPECT_TRUE(m.operationSelected(0, op::Sub));
  EXPECT_TRUE(m.operationSelected(1, op::Mul));
  // The graph's own colour is preselected although the record being changed occupies it.
  EXPECT_EQ(m.selectedColour(), 6);
}

// Only source 1 is set, so columns 1 and 2 show no meter. Their text still comes from the record,
// which gives "1" where a dialog for a new graph starts with "0".
TEST(GraphDialogPreset, ChangeOfAGraphWithoutSourcesOrColour) {
  Graphs g{};
  g[2].slotFree = false;
  g[2].source[0] = 0;
  const GraphDialogModel m = GraphDialogModel::forGraph(g, 2, Language::English);
  expectColumn(m, 1, {-1, true, op::None, "1"});  // the record's default correction
  expectColumn(m, 2, {-1, true, op::None, "1"});
  EXPECT_EQ(m.selectedColour(), kNoColour);
}

TEST(GraphDialogPorts, ColumnOneSelectsAlone) {
  GraphDialogModel m = newModel();
  // A new graph already has port 0 selected. Clicking port 2 must switch that off, otherwise
  // columnOf finds two ports.
  m.clickPort(0, 2);
  expectColumn(m, 0, {2, false, op::None, "0"});
  m.clickPort(0, 3);
  expectColumn(m, 0, {3, false, op::None, "0"});
}

// Choosing a first meter for column 1 turns operation 0 from None into Add, because a second
// source needs an operator. A later change of port must not preset it again.
TEST(GraphDialogPorts, ColumnTwoLeavesNoMeterAndPresetsPlusOnlyThen) {
  GraphDialogModel m = newModel();
  m.clickPort(1, 1);
  expectColumn(m, 1, {1, false, op::None, "0"});
  EXPECT_TRUE(m.operationSelected(0, op::Add));
  // Mul differs from the preset Add, so a second preset by the next click would be noticed.
  m.clickOperation(0, op::Mul);
  m.clickPort(1, 3);  // already had a meter: operator stays
  EXPECT_EQ(m.selectedPort(1), 3);
  EXPECT_TRUE(m.operationSelected(0, op::Mul));
  EXPECT_FALSE(m.operationSelected(0, op::Add));
}

TEST(GraphDialogPorts, ColumnThreeIsRefusedWhileColumnTwoHasNoMeter) {
  GraphDialogModel m = newModel();
  // Column 1 still has no meter, so this click is refused as a whole: neither the port nor the Add
  // preset of operation 1 may appear.
  m.clickPort(2, 1);
  expectColumn(m, 2, {-1, true, op::None, "0"});
  EXPECT_EQ(m.selectedOperation(1), op::None);

  // Once column 1 has a port, the click that was refused above is accepted. The order of the two
  // clicks matters.
  m.clickPort(1, 0);
  m.clickPort(2, 1);
  expectColumn(m, 2, {1, false, op::None, "0"});
  EXPECT_TRUE(m.operationSelected(1, op::Add));
}

// Gives column 1 a port, an operator, a correction operator and a value first, so that the single
// click on "no meter" has something to clear in each of them. Both the shown text and the stored
// number must go back to 0.
TEST(GraphDialogPorts, NoMeterClearsPortOperatorAndCorrection) {
  GraphDialogModel m = newModel();
  m.clickPort(1, 2);
  m.clickOperation(0, op::Div);
  m.clickCorrectionOp(1, op::Mul);
  m.editCorrection(1, "4.5");
  m.clickNoMeter(1);
  expectColumn(m, 1, {-1, true, op::None, "0"});
  EXPECT_EQ(m.selectedOperation(0), op::None);
  EXPECT_FLOAT_EQ(m.correctionValue(1), 0.0f);
  EXPECT_FALSE(m.noMeter(0));
  m.clickNoMeter(0);  // column 0 has no such radio
  EXPECT_EQ(m.selectedPort(0), 0);
}

// Operation r depends on the meter in column r + 1, while a correction operator depends on its own
// column. With only column 0 set, both operations and the corrections of columns 1 and 2 are
// therefore refused.
TEST(GraphDialogOperators, RefusedWhileTheirColumnHasNoMeter) {
  GraphDialogModel m = newModel();
  m.clickOperation(0, op::Sub);
  m.clickOperation(1, op::Sub);
  m.clickCorrectionOp(1, op::Sub);
  m.clickCorrectionOp(2, op::Sub);
  EXPECT_EQ(m.selectedOperation(0), op::None);
  EXPECT_EQ(m.selectedOperation(1), op::None);
  expectColumn(m, 1, {-1, true, op::None, "0"});
  expectColumn(m, 2, {-1, true, op::None, "0"});
  // Column 0's correction has no such condition.
  m.clickCorrectionOp(0, op::Sub);
  EXPECT_EQ(m.selectedCorrectionOp(0), op::Sub);
}

TEST(GraphDialogOperators, OperatorSelectsAloneAndKeinResetsTheValue) {
  GraphDialogModel m = newModel();
  // Operation 0 accepts clicks only while column 1 has a meter.
  m.clickPort(1, 1);
  for (int32_t code = op::Add; code <= op::Div; ++code) {
    m.clickOperation(0, code);
    for (int32_t other = op::Add; other <= op::Div; ++other) {
      EXPECT_EQ(m.operationSelected(0, other), other == code);
    }
  }
  m.clickCorrectionOp(1, op::Div);
  m.editCorrection(1, "2");
  expectColumn(m, 1, {1, false, op::Div, "2"});
  // Choosing no correction drops the typed 2 too, not just the operator, so the old value cannot
  // come back with the next operator.
  m.clickNoCorrection(1);
  expectColumn(m, 1, {1, false, op::None, "0"});
  EXPECT_FLOAT_EQ(m.correctionValue(1), 0.0f);
}

TEST(GraphDialogEdit, TakesNumbersInTheLanguageAndRevertsInNoMeterColumns) {
  GraphDialogModel m = GraphDialogModel::forNewGraph(Graphs{}, Language::German);
  m.editCorrection(0, "2,5");
  EXPECT_FLOAT_EQ(m.correctionValue(0), 2.5f);
  EXPECT_EQ(m.correctionText(0), "2,5");
  // Column 1 has no meter, so the edit is undone at once: the text returns to "0" and the number
  // is left alone.
  m.editCorrection(1, "7");
  EXPECT_EQ(m.correctionText(1), "0");
  EXPECT_FLOAT_EQ(m.correctionValue(1), 0.0f);
}

// One text typed into column 0's correction field; value is compared only when the text is
// accepted.
struct EditCase {
  const char* text;
  bool accepted;
  float value;
};

// GoogleTest finds this overload through the argument's namespace and prints the quoted text in
// failure messages instead of the bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(std::string(c.text));
}

class GraphDialogEditText : public ::testing::TestWithParam<EditCase> {};

// The edit text as a test name: "-3e2" is Minus3e2, "" is Empty.
std::string textName(const char* text) {
  // GoogleTest allows only letters, digits and underscores in parameter names and wants them
  // unique. Spelling out the signs keeps "1.5" (1Point5) and "1,5" (1Comma5) apart.
  std::string name;
  for (const char* c = text; *c != '\0'; ++c) {
    // isalnum is undefined for negative values other than EOF, which a plain char may hold, hence
    // the cast.
    if (std::isalnum(static_cast<unsigned char>(*c)))
      name += *c;
    else if (*c == '.')
      name += "Point";
    else if (*c == ',')
      name += "Comma";
    else if (*c == '-')
      name += "Minus";
    else if (*c == '+')
      name += "Plus";
    else if (*c == ' ')
      name += "Blank";
    else
      name += "X";
  }
  // An empty parameter name is not allowed either.
  return name.empty() ? "Empty" : name;
}

// A text that is no number stays in the field as typed, so the user can correct it; only okError
// refuses it.
TEST_P(GraphDialogEditText, NumbersAreTakenOthersRefusedAtOk) {
  const EditCase& c = GetParam();
  GraphDialogModel m = newModel();
  m.editCorrection(0, c.text);
  EXPECT_EQ(m.correctionText(0), c.text);
  Catalogue cat;
  // The model was made for English and the catalogue is switched to German. Numbers thus follow
  // the model's language, while the message follows the catalogue handed to okError.
  cat.applyLanguage(Language::German);
  const std::string error = m.okError(cat, 1);
  if (c.accepted) {
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_FLOAT_EQ(m.correctionValue(0), c.value);
  } else {
    EXPECT_EQ(error, "Ungültiger Wert");
    EXPECT_FLOAT_EQ(m.correctionValue(0), 0.0f);  // the last number stays
  }
}

// Blanks around a number are accepted. "1e39" is well formed but beyond the largest float, about
// 3.4e38, and "nan" is refused although C's strtod would read it.
INSTANTIATE_TEST_SUITE_P(Texts, GraphDialogEditText,
                         ::testing::Values(EditCase{"1.5", true, 1.5f},
                                           EditCase{"  -3e2 ", true, -300.0f},
                                           EditCase{"", false, 0}, EditCase{"-", false, 0},
                                           EditCase{"1,5", false, 0},  // a comma in English
                                           EditCase{"2x", false, 0}, EditCase{"1e39", false, 0},
                                           EditCase{"nan", false, 0}),
                         [](const auto& info) { return textName(info.param.text); });

// The error belongs to the text now in the field, so it ends as soon as that text is replaced,
// whether by a new edit or by the model itself.
TEST(GraphDialogEdit, FixingTheTextClearsTheError) {
  GraphDialogModel m = newModel();
  m.editCorrection(2, "abc");  // no meter: reverted, never an error
  EXPECT_TRUE(m.okError(Catalogue(), 1).empty());
  m.editCorrection(0, "abc");
  EXPECT_FALSE(m.okError(Catalogue(), 1).empty());
  m.editCorrection(0, "3");
  EXPECT_TRUE(m.okError(Catalogue(), 1).empty());
  m.editCorrection(0, "abc");
  m.clickNoCorrection(0);  // "kein" rewrites the field
  EXPECT_TRUE(m.okError(Catalogue(), 1).empty());
}

TEST(GraphDialogColour, UsedColoursAreRefusedTheChangedGraphsOwnIncluded) {
  Graphs g = graphsWithColours({2, 5});
  GraphDialogModel m = GraphDialogModel::forGraph(g, 0, Language::English);
  // Colour 5 belongs to the graph in slot 1, so the selection stays at 2.
  m.clickColour(5);
  EXPECT_EQ(m.selectedColour(), 2);
  m.clickColour(4);
  EXPECT_EQ(m.selectedColour(), 4);
  for (int c = 0; c < kGraphColours; ++c) EXPECT_EQ(m.colourSelected(c), c == 4);
  m.clickColour(2);  // its own colour is in use too
  EXPECT_EQ(m.selectedColour(), 4);

  // Clicking the preselected own colour leaves that radio unselected.
  GraphDialogModel own = GraphDialogModel::forGraph(g, 0, Language::English);
  own.clickColour(2);
  EXPECT_EQ(own.selectedColour(), kNoColour);
}

TEST(GraphDialogOk, FirstColumnWithoutPortIsRefused) {
  Graphs g{};
  g[1].slotFree = false;  // source 1 is 255, as a record that never held a graph
  // Slot 1 is in use but its first source was not set, so the dialog opens without a port in
  // column 0 and cannot be closed until one is chosen.
  GraphDialogModel m = GraphDialogModel::forGraph(g, 1, Language::English);
  EXPECT_EQ(m.selectedPort(0), kNoSource);
  // The number in the message is okError's second argument. The expected string follows the
  // catalogue's text exactly, line feed included.
  EXPECT_EQ(m.okError(Catalogue(), 2), "At graph 2the \n1. meter is not defined");
  m.clickPort(0, 1);
  EXPECT_TRUE(m.okError(Catalogue(), 2).empty());
}

TEST(GraphDialogTexts, ComeFromTheCurrentCatalogue) {
  Catalogue cat;
  cat.applyLanguage(Language::German);
  const GraphDialogTexts de = GraphDialogModel::texts(cat);
  EXPECT_EQ(de.cancel, "Abbrechen");
  EXPECT_EQ(de.noMeter, "Kein Messgerät");
  EXPECT_EQ(de.correctionRow, "Korrekturwert");
  EXPECT_EQ(de.colourRow, "Farbe");
  EXPECT_EQ(de.colourNames[1], "Grün");
  EXPECT_EQ(de.colourNames[7], "Grau");
  EXPECT_EQ(de.noCorrection, "kein");
  // The same catalogue object changes its language, so the texts have to be fetched again; the
  // German ones were checked before the switch.
  cat.applyLanguage(Language::English);
  const GraphDialogTexts en = GraphDialogModel::texts(cat);
  EXPECT_EQ(en.cancel, "Abort");
  EXPECT_EQ(en.colourNames[4], "Pink");
  EXPECT_EQ(en.noCorrection, "no");
  EXPECT_EQ(en.correctionRow, "Offset Value");
}

}  // namespace
}  // namespace vq
