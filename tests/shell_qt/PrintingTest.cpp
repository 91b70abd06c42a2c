#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "DialogTestSupport.h"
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

}  // namespace
}  // namespace vq
