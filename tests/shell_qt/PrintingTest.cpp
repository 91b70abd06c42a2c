#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPageSetupDialog>
#include <QTemporaryDir>

#include "DialogTestSupport.h"
#include "ShellQtSupport.h"
#include "shell/qt/Printing.h"

namespace vq {
namespace {

TEST(Printing, OnePageIsDrawnOverThePrintableAreaOfThePrinter) {
  testing::qtApp();
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("page.pdf"));
  int calls = 0;
  platform::Rect page;
  ASSERT_TRUE(paintPage(printer, [&](platform::Canvas& canvas, const platform::Rect& r) {
    ++calls;
    page = r;
    canvas.selectPen({255, 0, 0});
    canvas.moveTo(0, 0);
    canvas.lineTo(r.right, r.bottom);
    canvas.textOut(10, 10, "Velquor");
  }));
  EXPECT_EQ(calls, 1);
  const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
  EXPECT_EQ(page, (platform::Rect{0, 0, area.width(), area.height()}));
  EXPECT_GT(page.width(), 1000);
  QFile pdf(dir.filePath("page.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1);
}

// Warnings about printing (the offscreen platform adds its own about window sizes).
std::vector<std::string> warnings;
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtDebugMsg && type != QtInfoMsg && message.contains("print", Qt::CaseInsensitive))
    warnings.push_back(message.toStdString());
}

// Printer Setup is the page set-up: paper, orientation and margins chosen there are the ones the
// next print and preview lay their page on; without a printer installed the job is a PDF file.
TEST(Printing, PrinterSetupChoosesPaperOrientationAndMarginsForPrintAndPreview) {
  testing::qtApp();
  QTemporaryDir dir;
  Printing printing;
  QPrinter& printer = printing.printer();
  printer.setOutputFormat(QPrinter::PdfFormat);  // as with no printer installed
  printer.setOutputFileName(dir.filePath("chart.pdf"));

  bool pageSetup = false;
  testing::onNextModal([&](QDialog& d) {
    pageSetup = qobject_cast<QPageSetupDialog*>(&d) != nullptr;
    auto* size = testing::control<QComboBox>(d, "pageSizeCombo");
    auto* top = testing::control<QDoubleSpinBox>(d, "topMargin");
    auto* unit = testing::control<QComboBox>(d, "unitCombo");
    if (size == nullptr || top == nullptr || unit == nullptr) return d.reject();
    size->setCurrentIndex(size->findText(QStringLiteral("A5"), Qt::MatchStartsWith));
    unit->setCurrentIndex(unit->findText(QStringLiteral("Millimeters"), Qt::MatchStartsWith));
    testing::click(d, "landscape");
    top->setValue(30.0);
    d.accept();
  });
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(&keepWarning);
  const bool accepted = printing.setup(nullptr);
  qInstallMessageHandler(previous);
  ASSERT_TRUE(pageSetup);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(warnings, std::vector<std::string>{});
  const QPageLayout layout = printer.pageLayout();
  EXPECT_EQ(layout.pageSize().id(), QPageSize::A5);
  EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
  EXPECT_NEAR(layout.margins(QPageLayout::Millimeter).top(), 30.0, 0.5);

  // The print dialog keeps the choice; the page the chart is given is the landscape A5 less the
  // margins.
  const QRect area = layout.paintRectPixels(printer.resolution());
  ASSERT_GT(area.width(), area.height());
  platform::Rect printed, previewed;
  testing::onNextModal([](QDialog& d) { d.accept(); });
  EXPECT_TRUE(printing.print(nullptr, "Velquor",
                             [&](platform::Canvas&, const platform::Rect& r) { printed = r; }));
  EXPECT_EQ(printed, (platform::Rect{0, 0, area.width(), area.height()}));
  QFile pdf(dir.filePath("chart.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));

  testing::onNextModal([](QDialog& d) {
    testing::processEvents();
    d.reject();
  });
  printing.preview(nullptr, "Velquor",
                   [&](platform::Canvas&, const platform::Rect& r) { previewed = r; });
  EXPECT_EQ(previewed, printed);
}

// With no file name yet, printing to PDF offers one in the home folder named after the document.
TEST(Printing, APdfJobWithoutAFileNameIsOfferedOneInTheHomeFolder) {
  testing::qtApp();
  Printing printing;
  printing.printer().setOutputFormat(QPrinter::PdfFormat);
  printing.printer().setOutputFileName(QString());
  QString offered;
  testing::onNextModal([&](QDialog& d) {
    offered = printing.printer().outputFileName();
    d.reject();
  });
  EXPECT_FALSE(printing.print(nullptr, "Velquor", [](platform::Canvas&, const platform::Rect&) {}));
  EXPECT_EQ(offered, QDir::home().filePath("Velquor.pdf"));
}

}  // namespace
}  // namespace vq
