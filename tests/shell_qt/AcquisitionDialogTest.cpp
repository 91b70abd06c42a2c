/*
 * Drives three dialogs of the acquisition side as a user would and compares what they show with
 * what their models hold. A test builds a model, opens the dialog on it, finds controls by object
 * name, clicks or types, and then reads the model. The choices checked here reach the model at
 * once, without waiting for OK. The later tests concern the device path boxes: which devices they
 * offer, how the list is renewed while the dialog is open, and whether the paths fit.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "DialogTestSupport.h"
#include "shell/qt/ComMeterDialog.h"
#include "shell/qt/DialogSupport.h"
#include "shell/qt/MeterTypeDialog.h"
#include "shell/qt/StartProblemDialog.h"

namespace vq {
namespace {

using testing::checked;
using testing::click;
using testing::control;

// Numbered controls are found by the object name derived from their number; the buttons and path
// boxes have plain names such as "ok" and "path1".
QString id(int control) { return dialogs::controlName(control); }

class AcquisitionDialogTest : public ::testing::Test {
 protected:
  // Qt needs its application object before any widget is made, so it is fetched before a test body
  // can build a dialog.
  AcquisitionDialogTest() { testing::qtApp(); }
  Catalogue catalogue;
  Tables tables;
};

TEST_F(AcquisitionDialogTest, StartProblemShowsEachFormWithItsTextsAndPreselection) {
  struct Case {
    StartProblemForm form;
    Language lang;
    int number;
    const char* question;
    std::array<const char*, 4> captions;  // 1101, 1100, 1102, 1104
    // Number of the one radio that must be checked when the dialog opens; the other three must be
    // clear.
    int preselected;
  };
  const Case cases[] = {
      {StartProblemForm::GraphWithoutPort,
       Language::German,
       3,
       "Für den Graphen 3 fehlte die Definition eines Portes. Soll ich",
       {"Graphen ändern", "Comport ändern", "Graph löschen und Messung starten",
        "Startversuch abbrechen"},
       startdlg::Radio1102},
      {StartProblemForm::PortWithoutGraph,
       Language::English,
       2,
       "There are comport 2 without graph. Shall I",
       {"modify comport", "modify graph", "delete comport and start measurement", "abort start"},
       startdlg::Radio1101},
  };
  for (const Case& r : cases) {
    // The language is set before the model is built, so that the texts are those of this case.
    catalogue.applyLanguage(r.lang);
    StartProblemModel model(catalogue, r.form, r.number);
    StartProblemDialog dialog(model);
    dialog.show();
    EXPECT_EQ(control<QLabel>(dialog, id(startdlg::Question))->text().toStdString(), r.question);
    for (std::size_t i = 0; i < 4; ++i) {
      // kRadios and captions run in the same order, so i = 2 compares control 1102 with the third
      // caption.
      const int c = startdlg::kRadios[i];
      EXPECT_EQ(control<QRadioButton>(dialog, id(c))->text().toStdString(), r.captions[i]);
      EXPECT_EQ(checked(dialog, id(c)), c == r.preselected) << c;
    }
    EXPECT_EQ(control<QAbstractButton>(dialog, "cancel")->text().toStdString(),
              catalogue.text(Row::Abort));
    testing::saveShot(dialog, r.lang == Language::German ? "start-problem-de" : "start-problem-en");
  }
}

TEST_F(AcquisitionDialogTest, StartProblemClicksChooseOneAlone) {
  catalogue.applyLanguage(Language::English);
  StartProblemModel model(catalogue, StartProblemForm::GraphWithoutPort, 1);
  StartProblemDialog dialog(model);
  dialog.show();
  click(dialog, id(startdlg::Radio1104));
  click(dialog, id(startdlg::Radio1104));  // a second click keeps it
  for (int c : startdlg::kRadios) EXPECT_EQ(checked(dialog, id(c)), c == startdlg::Radio1104);
  EXPECT_EQ(model.choice(), StartProblemChoice::AbortStart);
  click(dialog, id(startdlg::Radio1100));
  // In this form 1100 carries the comport caption. With PortWithoutGraph the captions of 1101 and
  // 1100 are swapped, so a radio's number alone does not tell its meaning.
  EXPECT_EQ(model.choice(), StartProblemChoice::ModifyComport);
  // Still 1 although choice() has moved on to ModifyComport: the member of a single radio does not
  // tell which one is chosen.
  EXPECT_EQ(model.member(startdlg::Radio1104), 1);
  click(dialog, "ok");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Without a title of its own a dialog shows the executable's name in its frame.
TEST_F(AcquisitionDialogTest, EveryAcquisitionDialogIsTitledWithTheProgramsName) {
  catalogue.applyLanguage(Language::English);
  StartProblemModel startProblem(catalogue, StartProblemForm::GraphWithoutPort, 1);
  MeterTypeDialogModel meterType(2);
  ComMeterModel comMeter(catalogue, tables);
  StartProblemDialog a(startProblem);
  MeterTypeDialog b(meterType, Language::English);
  ComMeterDialog c(comMeter, {});
  // The casts give the list one element type, without which the loop could not deduce it from
  // three different dialog classes.
  for (const QDialog* d :
       {static_cast<QDialog*>(&a), static_cast<QDialog*>(&b), static_cast<QDialog*>(&c)})
    EXPECT_EQ(d->windowTitle().toStdString(), "Velquor") << d->objectName().toStdString();
}

TEST_F(AcquisitionDialogTest, TheMeterTypeQuestionNamesThePortAndTakesTheClickedType) {
  MeterTypeDialogModel model(2);
  MeterTypeDialog dialog(model, Language::German);
  dialog.show();
  testing::saveShot(dialog, "meter-type-de");
  EXPECT_EQ(control<QLabel>(dialog, id(1098))->text().toStdString(),
            "Digitalvoltmeter an\nSchnittstelle COM2 gefunden\n Typ ?");
  EXPECT_EQ(control<QRadioButton>(dialog, id(1000))->text(), "Metrix 3 1/2 ");
  EXPECT_TRUE(checked(dialog, id(1000)));
  // Looked up with findChild directly, because here the absence of the button is the expected
  // result.
  EXPECT_EQ(dialog.findChild<QAbstractButton*>("cancel"), nullptr);

  click(dialog, id(1003));
  EXPECT_TRUE(checked(dialog, id(1003)));
  EXPECT_FALSE(checked(dialog, id(1000)));
  EXPECT_EQ(model.chosenMeterType(), meter::Vc506);
  // Closed without OK the choice stands all the same.
  dialog.reject();
  // The click had already stored the type in the model, so reject() has nothing to take back.
  EXPECT_EQ(model.chosenMeterType(), meter::Vc506);
}

TEST_F(AcquisitionDialogTest, ComMeterShowsTheAssignmentAndKeepsEachPortsColumnExclusive) {
  catalogue.applyLanguage(Language::German);
  // Ports count from 0 here and from 1 on screen: ports[0] is COM1 and ports[3] is COM4. The two
  // left alone must come up as "none".
  tables.ports[0].meterType = meter::Metrix35;
  tables.ports[3].meterType = meter::Gdm705;
  ComMeterModel model(catalogue, tables);
  ComMeterDialog dialog(model, {});
  dialog.show();
  testing::saveShot(dialog, "com-meter-de");

  EXPECT_TRUE(checked(dialog, id(1004)));  // COM1 Metrix 3 1/2
  EXPECT_TRUE(checked(dialog, id(1071)));  // COM2 none
  EXPECT_TRUE(checked(dialog, id(1072)));  // COM3 none
  EXPECT_TRUE(checked(dialog, id(1032)));  // COM4 GDM 705
  EXPECT_EQ(control<QRadioButton>(dialog, id(1073))->text(), "Kein Messgerät");
  EXPECT_EQ(control<QRadioButton>(dialog, id(1075))->text(), "Metrix 3 3/4");

  // Control numbers do not rise evenly with port and meter, so each is named beside its use.
  // Choosing a meter for COM3 must clear that port's "none" radio, 1072, and no radio of another
  // port.
  click(dialog, id(1012));  // COM3 VC 506
  click(dialog, id(1001));  // COM1 GDM 705
  EXPECT_TRUE(checked(dialog, id(1012)));
  EXPECT_FALSE(checked(dialog, id(1072)));
  EXPECT_TRUE(checked(dialog, id(1001)));
  EXPECT_FALSE(checked(dialog, id(1004)));
  EXPECT_TRUE(checked(dialog, id(1032)));  // the other ports stay as they were
  EXPECT_EQ(model.chosenType(0), meter::Gdm705);
  EXPECT_EQ(model.chosenType(2), meter::Vc506);
  // COM4 was never clicked, so its type still comes from the tables.
  EXPECT_EQ(model.chosenType(3), meter::Gdm705);
  EXPECT_EQ(control<QAbstractButton>(dialog, "cancel")->text(), "Abbrechen");
}

TEST_F(AcquisitionDialogTest, ComMeterOffersTheDevicesFoundAndEditsEachPortsPath) {
  ComMeterModel model(catalogue, tables);
  for (int p = 0; p < kPortCount; ++p) model.setDevicePath(p, "/dev/ttyS" + std::to_string(p));
  // One adapter under two names: the lasting by-id link and the node it leads to. Both are offered
  // as separate entries.
  const std::vector<platform::SerialDevice> devices = {
      {"/dev/serial/by-id/usb-FTDI_A1-if00-port0", "/dev/ttyUSB0"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
  };
  ComMeterDialog dialog(model, devices);
  dialog.show();
  QComboBox* com2 = control<QComboBox>(dialog, "path1");
  ASSERT_NE(com2, nullptr);
  // The port's own path is shown although it is not among the two devices offered; the box takes
  // free text and does not add it to the list.
  EXPECT_EQ(com2->currentText(), "/dev/ttyS1");
  ASSERT_EQ(com2->count(), 2);
  EXPECT_EQ(com2->itemText(0), "/dev/serial/by-id/usb-FTDI_A1-if00-port0");
  // The tooltip of a by-id entry names the node behind the link.
  EXPECT_EQ(com2->itemData(0, Qt::ToolTipRole).toString(), "/dev/ttyUSB0");

  com2->setCurrentIndex(0);  // picked from the list
  EXPECT_EQ(model.devicePath(1), "/dev/serial/by-id/usb-FTDI_A1-if00-port0");
  QLineEdit* com4 = control<QComboBox>(dialog, "path3")->lineEdit();
  // Selecting everything first makes the typed path replace the old one instead of being added to
  // it.
  com4->selectAll();
  testing::type(com4, "/dev/ttyACM0");  // typed
  EXPECT_EQ(model.devicePath(3), "/dev/ttyACM0");
  EXPECT_EQ(model.devicePath(0), "/dev/ttyS0");
}

// An adapter plugged in while the dialog is open is offered at the next look (every second),
// with its vendor, product and serial number under the path that names it; what was typed stays.
TEST_F(AcquisitionDialogTest, ComMeterOffersAnAdapterPluggedInWhileItIsOpen) {
  ComMeterModel model(catalogue, tables);
  for (int p = 0; p < kPortCount; ++p) model.setDevicePath(p, "/dev/ttyS" + std::to_string(p));
  // COM2 already names the node that the adapter will get, so its description can appear without
  // the path being touched.
  model.setDevicePath(1, "/dev/ttyUSB0");
  const std::vector<platform::SerialDevice> before = {{"/dev/ttyS0", "/dev/ttyS0"}};
  // The lister below captures this by reference; assigning to it changes what the next look finds.
  std::vector<platform::SerialDevice> now = before;
  platform::SerialDevice ftdi{"/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0",
                              "/dev/ttyUSB0"};
  ftdi.vendorId = "0403";
  ftdi.productId = "6001";
  ftdi.vendor = "FTDI";
  ftdi.product = "FT232R USB UART";
  ftdi.serial = "A50285BI";
  // The same adapter listed under its node, with byId leading back to the lasting name.
  platform::SerialDevice node = ftdi;
  node.path = "/dev/ttyUSB0";
  node.byId = ftdi.path;
  int looks = 0;
  ComMeterDialog dialog(model, before, nullptr, [&] {
    ++looks;
    return now;
  });
  dialog.show();
  QComboBox* com2 = control<QComboBox>(dialog, "path1");
  QLabel* com2Device = control<QLabel>(dialog, "device1");
  ASSERT_NE(com2, nullptr);
  ASSERT_NE(com2Device, nullptr);
  EXPECT_EQ(com2->count(), 1);
  EXPECT_EQ(com2Device->text(), "");  // nothing known of /dev/ttyUSB0 yet

  now = {ftdi, node, before[0]};  // plugged in
  // The dialog's own timer looks again.
  QElapsedTimer waited;
  waited.start();
  while (com2->count() != 3 && waited.elapsed() < 5000) testing::processEvents();
  // The wait above ends after five seconds at the latest, so a list that was never renewed fails
  // here instead of hanging. Three entries are the link, the node and the old port.
  ASSERT_EQ(com2->count(), 3);
  EXPECT_GE(looks, 1);
  EXPECT_EQ(com2->currentText(), "/dev/ttyUSB0");
  EXPECT_EQ(model.devicePath(1), "/dev/ttyUSB0");
  // The label gives the name that is not in the box: for the node it adds the by-id link, and once
  // the link is picked below it gives the node.
  EXPECT_EQ(com2Device->text(),
            "FTDI FT232R USB UART (0403:6001), serial A50285BI\n"
            "/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0");
  EXPECT_EQ(com2->itemData(0, Qt::ToolTipRole).toString(),
            "/dev/ttyUSB0\nFTDI FT232R USB UART (0403:6001), serial A50285BI");
  com2->setCurrentIndex(0);
  EXPECT_EQ(model.devicePath(1), ftdi.path);
  EXPECT_EQ(com2Device->text(), "/dev/ttyUSB0\nFTDI FT232R USB UART (0403:6001), serial A50285BI");

  now = before;  // pulled out again: the typed path stays, nothing is said of it
  // Called directly, so this half need not wait for the timer.
  dialog.relistDevices();
  EXPECT_EQ(com2->count(), 1);
  // Renewing the list must not replace the text, even when the entry it was picked from has gone.
  EXPECT_EQ(com2->currentText(), QString::fromStdString(ftdi.path));
  EXPECT_EQ(model.devicePath(1), ftdi.path);
  EXPECT_EQ(com2Device->text(), "");
}

// The demo's ports lie in a folder under /tmp: a box of the usual width showed only ".../COM1".
TEST_F(AcquisitionDialogTest, ComMeterPathBoxesShowTheirWholePaths) {
  ComMeterModel model(catalogue, tables);
  for (int p = 0; p < kPortCount; ++p)
    model.setDevicePath(p, "/tmp/velquor-demo-Xq3Zp0/COM" + std::to_string(p + 1));
  const std::vector<platform::SerialDevice> devices = {
      {"/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0",
       "/dev/ttyUSB0"}};
  ComMeterDialog dialog(model, devices);
  dialog.show();
  testing::processEvents();
  const auto shownWhole = [](QLineEdit& edit) {
    // QLineEdit keeps two pixels beside its text margins.
    const QMargins m = edit.textMargins();
    // Two pixels on each side make the 4. What remains must be at least as wide as the text in the
    // box's own font.
    return edit.contentsRect().width() - m.left() - m.right() - 4 >=
           edit.fontMetrics().horizontalAdvance(edit.text());
  };
  for (int p = 0; p < kPortCount; ++p) {
    QComboBox* box = control<QComboBox>(dialog, QStringLiteral("path%1").arg(p));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(shownWhole(*box->lineEdit())) << box->currentText().toStdString();
    box->setCurrentIndex(0);  // the longest choice
    // Pending layout work is done before the width is measured again with the longer path.
    testing::processEvents();
    EXPECT_TRUE(shownWhole(*box->lineEdit())) << box->currentText().toStdString();
  }
}

}  // namespace
}  // namespace vq
