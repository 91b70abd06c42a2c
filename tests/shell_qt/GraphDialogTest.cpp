/*
 * Opens the graph dialog and the graph chooser on models built from an array of graph records,
 * clicks and types into controls found by object name, and compares the widgets with the model
 * behind them. A click goes through the dialog into the model, and the widgets must then show what
 * the model accepted, so a refused click has to leave both unchanged. Message boxes go to a
 * scripted interface whose answers are queued beforehand. The model, the catalogue and that
 * interface are created before the dialog and outlive it.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>

#include "DialogTestSupport.h"
#include "platform/testing/ScriptedUi.h"
#include "shell/qt/GraphChooserDialog.h"
#include "shell/qt/GraphDialog.h"

namespace vq {
namespace {

using testing::checked;
using testing::click;
using testing::control;

// The column comes first, then the port, both counted from 0: port(2, 1) gives "port2_1", the
// second port of the third column.
QString port(int column, int p) { return QStringLiteral("port%1_%2").arg(column).arg(p); }

class GraphDialogTest : public ::testing::Test {
 protected:
  // The application object must exist before a widget is built. The catalogue's German holds until
  // a test applies another language; the language handed to a model is a separate choice.
  GraphDialogTest() {
    testing::qtApp();
    catalogue.applyLanguage(Language::German);
  }
  // Takes the slot and its colour; the other members keep their initial values. The colour need
  // not match the slot number.
  void activate(int slot, int32_t colour) {
    graphs[slot].slotFree = false;
    graphs[slot].colour = colour;
  }

  // Value-initialised, and the tests rely on such a record being a free slot: what activate() has
  // not touched counts as unused.
  std::array<GraphRecord, kGraphCount> graphs{};
  Catalogue catalogue;
  platform::testing::ScriptedUi ui;
};

// Slots 0 and 3 hold the colours 0 and 1, so the first colour not in use is 2, which the German
// catalogue calls "Blau". The free slots do not count here.
TEST_F(GraphDialogTest, ANewGraphOpensOnCom1WithoutFurtherSourcesAndTheFirstFreeColour) {
  activate(0, 0);
  activate(3, 1);
  GraphDialogModel model = GraphDialogModel::forNewGraph(graphs, Language::German);
  GraphDialog dialog(model, 2, catalogue, ui);
  dialog.show();
  testing::saveShot(dialog, "graph-dialog-de");

  EXPECT_TRUE(checked(dialog, port(0, 0)));
  EXPECT_TRUE(checked(dialog, "noMeter1"));
  EXPECT_TRUE(checked(dialog, "noMeter2"));
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(checked(dialog, QStringLiteral("noCorr%1").arg(c)));
    EXPECT_EQ(control<QLineEdit>(dialog, QStringLiteral("correction%1").arg(c))->text(), "0");
  }
  // Row 0 lies between the first and second column, row 1 between the second and third. Without a
  // second source there is nothing to combine, so no operator is preset.
  for (int row = 0; row < 2; ++row)
    for (int code = 1; code <= 4; ++code)
      EXPECT_FALSE(checked(dialog, QStringLiteral("op%1_%2").arg(row).arg(code)));
  EXPECT_TRUE(checked(dialog, "colour2"));
  EXPECT_EQ(control<QRadioButton>(dialog, "colour2")->text(), "Blau");
  EXPECT_EQ(control<QRadioButton>(dialog, "noMeter1")->text(), "Kein Messgerät");
  EXPECT_EQ(control<QAbstractButton>(dialog, "cancel")->text(), "Abbrechen");
}

TEST_F(GraphDialogTest, ClicksFollowTheRulesOfTheModel) {
  GraphDialogModel model = GraphDialogModel::forNewGraph(graphs, Language::English);
  GraphDialog dialog(model, 1, catalogue, ui);
  dialog.show();

  // A third source is refused while the second has none.
  click(dialog, port(2, 1));
  // A radio button checks itself when clicked, so a refusal by the model must also be undone in
  // the widget, and the old "no meter" must show again.
  EXPECT_FALSE(checked(dialog, port(2, 1)));
  EXPECT_TRUE(checked(dialog, "noMeter2"));
  // So is an operator between columns 1 and 2, and a correction of column 2.
  click(dialog, "op0_3");
  EXPECT_FALSE(checked(dialog, "op0_3"));
  click(dialog, "corr1_2");
  EXPECT_FALSE(checked(dialog, "corr1_2"));
  EXPECT_TRUE(checked(dialog, "noCorr1"));

  // A second source clears its "no meter" and presets "+".
  click(dialog, port(1, 2));
  EXPECT_TRUE(checked(dialog, port(1, 2)));
  EXPECT_FALSE(checked(dialog, "noMeter1"));
  EXPECT_TRUE(checked(dialog, "op0_1"));
  click(dialog, "op0_4");
  EXPECT_TRUE(checked(dialog, "op0_4"));
  EXPECT_FALSE(checked(dialog, "op0_1"));
  // The model is asked as well, since a radio that merely looks right would still leave the preset
  // "+" in the result.
  EXPECT_EQ(model.selectedOperation(0), op::Div);

  // A port radio selects that port alone; clicking the chosen one keeps it chosen.
  click(dialog, port(0, 3));
  // The second click guards against a toggle: a checkable button outside an exclusive group would
  // go off again.
  click(dialog, port(0, 3));
  EXPECT_TRUE(checked(dialog, port(0, 3)));
  EXPECT_FALSE(checked(dialog, port(0, 0)));
  EXPECT_EQ(model.selectedPort(0), 3);

  // A correction operator clears "kein"; "kein" sets the value back to 0.
  click(dialog, "corr0_3");
  EXPECT_TRUE(checked(dialog, "corr0_3"));
  EXPECT_FALSE(checked(dialog, "noCorr0"));
  QLineEdit* edit = control<QLineEdit>(dialog, "correction0");
  // With the text selected, typing replaces the "0"; otherwise the digits would be added to it.
  edit->selectAll();
  testing::type(edit, "2.5");
  // The value is in the model right after typing, before OK is clicked.
  EXPECT_FLOAT_EQ(model.correctionValue(0), 2.5f);
  click(dialog, "noCorr0");
  EXPECT_EQ(edit->text(), "0");
  EXPECT_EQ(model.selectedCorrectionOp(0), op::None);

  // "No meter" of column 2 clears its port, its operator and its correction.
  click(dialog, "noMeter1");
  EXPECT_FALSE(checked(dialog, port(1, 2)));
  EXPECT_FALSE(checked(dialog, "op0_4"));
  EXPECT_EQ(model.selectedPort(1), kNoSource);
}

// The third column has no source, so the typed 7 is not accepted: the field shows "0" again and
// the model's value stays 0.
TEST_F(GraphDialogTest, AnEditOfAColumnWithoutMeterReturnsToItsValue) {
  GraphDialogModel model = GraphDialogModel::forNewGraph(graphs, Language::German);
  GraphDialog dialog(model, 1, catalogue, ui);
  dialog.show();
  QLineEdit* edit = control<QLineEdit>(dialog, "correction2");
  edit->setFocus();
  testing::type(edit, "7");
  EXPECT_EQ(edit->text(), "0");
  EXPECT_FLOAT_EQ(model.correctionValue(2), 0.0f);
}

TEST_F(GraphDialogTest, AColourInUseIsRefusedAndAFreeOneChosenAlone) {
  activate(1, 4);
  activate(5, 6);
  // Slot 5 is being changed, so its own colour 6 is the preselection, while colour 4 belongs to
  // slot 1 and is barred.
  GraphDialogModel model = GraphDialogModel::forGraph(graphs, 5, Language::English);
  GraphDialog dialog(model, 6, catalogue, ui);
  dialog.show();
  EXPECT_TRUE(checked(dialog, "colour6"));
  click(dialog, "colour4");  // the other graph's
  EXPECT_FALSE(checked(dialog, "colour4"));
  click(dialog, "colour6");  // the graph's own counts as in use too
  click(dialog, "colour7");
  EXPECT_TRUE(checked(dialog, "colour7"));
  EXPECT_FALSE(checked(dialog, "colour6"));
  EXPECT_EQ(model.selectedColour(), 7);
}

TEST_F(GraphDialogTest, OkIsRefusedWithTheModelsMessageUntilTheDialogIsValid) {
  catalogue.applyLanguage(Language::English);
  GraphDialogModel model = GraphDialogModel::forNewGraph(graphs, Language::English);
  GraphDialog dialog(model, 3, catalogue, ui);
  dialog.show();
  testing::saveShot(dialog, "graph-dialog-en");
  // The operator makes the correction of the first column count, so its text must be a number;
  // "x1" is not one.
  click(dialog, "corr0_1");
  QLineEdit* edit = control<QLineEdit>(dialog, "correction0");
  edit->setFocus();
  edit->selectAll();
  testing::type(edit, "x1");
  // Queued before the click, because the box is asked for while the click on OK is still being
  // handled.
  ui.queueAnswer(platform::Answer::Ok);
  click(dialog, "ok");
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, catalogue.text(Row::InvalidValue));
  // The number 3 must be the one the dialog was built with, so that both messages come from the
  // same question to the model.
  EXPECT_EQ(ui.messageBoxes()[0].text, model.okError(catalogue, 3));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);

  edit->selectAll();
  testing::type(edit, "1.5");
  click(dialog, "ok");
  // Still the one box from the first attempt: the valid value 1.5 was accepted without another
  // message.
  EXPECT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(GraphDialogTest, TheChooserLabelsTheSlotsAndSelectsOnlyActiveGraphs) {
  activate(4, 0);
  activate(5, 7);
  // A colour alone does not make a graph: slot 6 stays free and must get an empty caption.
  graphs[6].colour = kNoColour;
  GraphChooserModel model(graphs);
  GraphChooserDialog dialog(model, catalogue);
  dialog.show();
  testing::saveShot(dialog, "graph-chooser-de");

  // Captions count from 1 and name the colour: slot 4 with colour 0 becomes "5 Kurve (rot)", slot
  // 5 with colour 7 "6 Kurve (grau)".
  EXPECT_EQ(control<QRadioButton>(dialog, "graph4")->text(), "5 Kurve (rot)");
  EXPECT_EQ(control<QRadioButton>(dialog, "graph5")->text(), "6 Kurve (grau)");
  EXPECT_EQ(control<QRadioButton>(dialog, "graph6")->text(), "");
  // No graph is preselected, not even an active one.
  for (int s = 0; s < kGraphCount; ++s)
    EXPECT_FALSE(checked(dialog, QStringLiteral("graph%1").arg(s)));

  click(dialog, "graph0");  // a free slot stays unselected
  EXPECT_FALSE(checked(dialog, "graph0"));
  click(dialog, "graph5");
  click(dialog, "graph4");
  EXPECT_TRUE(checked(dialog, "graph4"));
  EXPECT_FALSE(checked(dialog, "graph5"));
  EXPECT_EQ(model.chosenGraph(), 4);
  click(dialog, "cancel");
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace vq
