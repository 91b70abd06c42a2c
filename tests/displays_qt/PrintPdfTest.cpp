/*
 * Prints display widgets through a PDF printer into a temporary directory, then counts the pages
 * of the file. The two widget tests first bring the window up to date, print, and check that the
 * window is due for a redraw afterwards. The last test checks the page counter itself, on which
 * the other two rely.
 */
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>

#include "WidgetTestSupport.h"
#include "displays/qt/ChartWidget.h"
#include "displays/qt/PrintPage.h"
#include "displays/qt/XYFrameWidget.h"
#include "tests/displays/ChartFixture.h"
#include "tests/displays/GraphViewFixture.h"

namespace vq::widget_test {
namespace {

struct PdfPrinter {
  PdfPrinter() : printer(QPrinter::HighResolution) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path());
  }
  QString path() const { return dir.filePath(QStringLiteral("page.pdf")); }
  // Declared before the printer and so destroyed after it: the directory outlasts the printer that
  // writes into it.
  QTemporaryDir dir;
  QPrinter printer;
};

TEST(PrintPdf, TheChartPrintsOnePageWithItsLayoutStretchedOverIt) {
  ensureQtApp();
  chart_test::ChartFixture f;
  f.addGraph(0, 0);
  f.startSeries(1000);
  f.samples(300, [](int i) { return 10.0f * i; });
  ChartWidget widget(ChartViewLinks{f.tables, f.settings, f.catalogue, f.axis, f.playback,
                                    f.chartHeld, f.graphicsMode, f.screen, f.ui, f.clock});
  widget.resize(600, 420);
  widget.show();
  // Fetching the image carries out any pending redraw, so the one found pending at the end comes
  // from printing.
  widget.surface().image();

  PdfPrinter pdf;
  ASSERT_TRUE(pdf.dir.isValid());
  ASSERT_TRUE(paintPage(pdf.printer, widget.pagePainter()));
  EXPECT_EQ(pdfPageCount(pdf.path()), 1);
  const QRect area = pdf.printer.pageLayout().paintRectPixels(pdf.printer.resolution());
  // The print rectangle starts at 0, 0 and has the size of the printable area in printer pixels,
  // not that of the 600 x 420 window.
  EXPECT_EQ(widget.view().printRect(), (platform::Rect{0, 0, area.width(), area.height()}));
  // The window is drawn anew for the screen afterwards.
  EXPECT_TRUE(widget.surface().redrawPending());
}

TEST(PrintPdf, TheXYDisplayPrintsOnePageAndTheWindowGetsItsOwnLayoutBack) {
  ensureQtApp();
  vq::testing::GraphViewFixture f;
  f.addGraph(0, 0);
  f.addGraph(1, 2);
  for (int i = 0; i < 20; ++i) f.addSample({{0, 50.0f * i}, {1, -40.0f * i}});
  AppSettings settings;
  platform::testing::RecordingBus bus;
  XYFrameWidget frame(f.tables, settings, f.catalogue, bus);
  frame.resize(500, 400);
  frame.show();
  frame.handleMessage(platform::msg::XySetup{500, 400});
  CXYDisplay* view = frame.viewWidget().view();
  ASSERT_NE(view, nullptr);
  // Kept by value, to compare with the layout after the page has been printed.
  const XYLayout onScreen = view->layout();
  // The right edge is inclusive: a width of 480 would give 479.
  ASSERT_EQ(onScreen.right, frame.viewWidget().width() - 1);

  PdfPrinter pdf;
  ASSERT_TRUE(paintPage(pdf.printer, [&](platform::Canvas& canvas, const platform::Rect& page) {
    frame.printPage(canvas, page);
  }));
  EXPECT_EQ(pdfPageCount(pdf.path()), 1);
  EXPECT_EQ(view->layout(), onScreen);
  EXPECT_TRUE(frame.viewWidget().redrawPending());
}

TEST(PrintPdf, PageCountSeesEveryPageButNotThePageTree) {
  ensureQtApp();
  PdfPrinter pdf;
  // Opening the painter starts page one and the two calls add two more, hence 3. The painter must
  // end before the file is read.
  QPainter painter(&pdf.printer);
  pdf.printer.newPage();
  pdf.printer.newPage();
  painter.end();
  EXPECT_EQ(pdfPageCount(pdf.path()), 3);
}

}  // namespace
}  // namespace vq::widget_test
