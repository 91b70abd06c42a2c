// The rules of StartProblemDialog and ComMeterDialog as their models keep them.

#include <gtest/gtest.h>

#include "acquisition/ComMeterModel.h"
#include "acquisition/StartProblemModel.h"

namespace vq {
namespace {

// Drives the models behind two dialogs without opening a window. Each test builds a model from a
// catalogue, and for the meter dialog also from the tables, sends clicks by control number and
// reads back the choice, the button states and the texts. In both models member() gives 0 for the
// selected radio button, 1 for the others of its group and -1 for a control that is no radio
// button.
TEST(StartProblemModelTest, FormsPreselectTheirSafeChoice) {
  Catalogue catalogue;
  StartProblemModel graphForm(catalogue, StartProblemForm::GraphWithoutPort, 3);
  EXPECT_EQ(graphForm.choice(), StartProblemChoice::DeleteAndStart);
  EXPECT_EQ(graphForm.member(startdlg::Radio1102), 0);
  StartProblemModel portForm(catalogue, StartProblemForm::PortWithoutGraph, 2);
  EXPECT_EQ(portForm.choice(), StartProblemChoice::ModifyComport);
  // The same choice can sit on another button in the other form, so the button state is checked as
  // well as the choice.
  EXPECT_EQ(portForm.member(startdlg::Radio1101), 0);
}

TEST(StartProblemModelTest, ControlsMeanDifferentChoicesInTheTwoForms) {
  Catalogue catalogue;
  struct Row {
    int control;
    StartProblemChoice graphForm, portForm;
  };
  // The first two rows are crossed: 1101 means ModifyGraph in one form and ModifyComport in the
  // other, and 1100 the reverse. The last two rows agree.
  const Row rows[] = {
      {startdlg::Radio1101, StartProblemChoice::ModifyGraph, StartProblemChoice::ModifyComport},
      {startdlg::Radio1100, StartProblemChoice::ModifyComport, StartProblemChoice::ModifyGraph},
      {startdlg::Radio1102, StartProblemChoice::DeleteAndStart, StartProblemChoice::DeleteAndStart},
      {startdlg::Radio1104, StartProblemChoice::AbortStart, StartProblemChoice::AbortStart},
  };
  StartProblemModel g(catalogue, StartProblemForm::GraphWithoutPort, 1);
  StartProblemModel p(catalogue, StartProblemForm::PortWithoutGraph, 1);
  // The models are kept across the rows, so each click must also clear the button chosen by the
  // row before.
  for (const Row& r : rows) {
    g.click(r.control);
    p.click(r.control);
    EXPECT_EQ(g.choice(), r.graphForm) << r.control;
    EXPECT_EQ(p.choice(), r.portForm) << r.control;
    // One group each, kept exclusive by the code.
    for (int other : startdlg::kRadios) EXPECT_EQ(g.member(other), other == r.control ? 0 : 1);
  }
  // The last row left AbortStart chosen, and a click on any other control must not change it.
  g.click(startdlg::Question);  // not a radio button
  EXPECT_EQ(g.choice(), StartProblemChoice::AbortStart);
  EXPECT_EQ(g.member(startdlg::Ok), -1);
}

TEST(StartProblemModelTest, TextsInBothLanguages) {
  Catalogue catalogue;
  catalogue.applyLanguage(Language::German);
  StartProblemModel g(catalogue, StartProblemForm::GraphWithoutPort, 7);
  EXPECT_EQ(g.question(), "Für den Graphen 7 fehlte die Definition eines Portes. Soll ich");
  EXPECT_EQ(g.caption(startdlg::Radio1102), "Graph löschen und Messung starten");
  EXPECT_EQ(g.cancelCaption(), "Abbrechen");
  StartProblemModel p(catalogue, StartProblemForm::PortWithoutGraph, 4);
  EXPECT_EQ(p.question(), "Ein Comport wird nicht benutzt. Soll ich");
  EXPECT_EQ(p.caption(startdlg::Radio1104), "Startversúch abbrechen");

  // Both models were built under German, so they pass only if they look their texts up at each
  // call.
  catalogue.applyLanguage(Language::English);
  EXPECT_EQ(p.question(), "There are comport 4 without graph. Shall I");
  EXPECT_EQ(p.caption(startdlg::Radio1101), "modify comport");
  EXPECT_EQ(g.question(), "There are comports missing for graph 7. Shall I");
  EXPECT_EQ(g.cancelCaption(), "Abort");
  // An unknown control gives an empty text.
  EXPECT_EQ(g.caption(4711), "");
}

TEST(ComMeterModelTest, OpensOnTheCurrentTypesAndKeepsEachPortExclusive) {
  Catalogue catalogue;
  Tables tables;
  // Set before the model is built, because the model takes its opening choice from the tables.
  tables.ports[1].meterType = meter::Vc506;
  ComMeterModel model(catalogue, tables);
  EXPECT_EQ(model.chosenType(0), meter::None);
  EXPECT_EQ(model.chosenType(1), meter::Vc506);
  EXPECT_EQ(model.member(1009), 0);

  // One control number carries both port and type. Ports count from 0, so COM4 is index 3.
  EXPECT_TRUE(model.click(1032));  // COM4 GDM 705
  EXPECT_TRUE(model.click(1002));  // COM2 Metrix 3 3/4
  EXPECT_EQ(model.chosenType(3), meter::Gdm705);
  EXPECT_EQ(model.chosenType(1), meter::Metrix375);
  // COM2 opened on Vc506, so that button must have gone back to 1.
  for (int c = 0; c < kComMeterChoices; ++c)
    EXPECT_EQ(model.member(comdlg::kRadio[1][c]), c == meter::Metrix375 ? 0 : 1);
  EXPECT_EQ(model.chosenType(0), meter::None);  // the ports are independent
  EXPECT_FALSE(model.click(1099));
  EXPECT_EQ(model.member(1099), -1);
}

TEST(ComMeterModelTest, Captions) {
  Catalogue catalogue;
  catalogue.applyLanguage(Language::German);
  Tables tables;
  ComMeterModel model(catalogue, tables);
  EXPECT_EQ(model.choiceCaption(meter::None), "Kein Messgerät");
  EXPECT_EQ(model.choiceCaption(meter::Metrix45), "Metrix 4 1/2");
  EXPECT_EQ(model.cancelCaption(), "Abbrechen");
  // Index 2 is labelled 3, and no model object is needed.
  EXPECT_EQ(ComMeterModel::portLabel(2), "Com 3");
}

}  // namespace
}  // namespace vq
