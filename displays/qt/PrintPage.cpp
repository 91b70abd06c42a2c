/*
 * Runs a page painter on a printer, directly, after a print dialog or inside a preview; all three
 * routes end in paintPage().
 */
#include "displays/qt/PrintPage.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "platform/qt/QtCanvas.h"

namespace vq {

bool paintPage(QPrinter& printer, const PagePainter& painter) {
  QPainter p;
  if (!p.begin(&printer)) return false;
  // Only the size is passed on, because the painter's origin already sits at the printable area's
  // corner.
  const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
  {
    // The inner scope destroys the canvas before end() closes the painter it draws with.
    platform::QtCanvas canvas(p);
    painter(canvas, platform::Rect{0, 0, area.width(), area.height()});
  }
  return p.end();
}

bool printPage(QPrinter& printer, QWidget* parent, const QString& documentName,
               const PagePainter& painter) {
  printer.setDocName(documentName);
  QPrintDialog dialog(&printer, parent);
  dialog.setMinMax(1, 1);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  if (dialog.exec() != QDialog::Accepted) return false;
  return paintPage(printer, painter);
}

void previewPage(QPrinter& printer, QWidget* parent, const QString& documentName,
                 const PagePainter& painter) {
  printer.setDocName(documentName);
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setWindowTitle(documentName);
  // The preview may ask for the page repeatedly; capturing by reference holds because exec()
  // blocks here.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&painter](QPrinter* target) { paintPage(*target, painter); });
  dialog.exec();
}

}  // namespace vq
