#include "shell/qt/Printing.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>

#include "platform/qt/QtCanvas.h"

namespace vq {

Printing::Printing() : printer_(QPrinter::HighResolution) {}

bool Printing::paintPage(QPrinter& printer, const PagePainter& painter) {
  QPainter p;
  if (!p.begin(&printer)) return false;
  const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
  platform::QtCanvas canvas(p);
  painter(canvas, platform::Rect{0, 0, area.width(), area.height()});
  return p.end();
}

bool Printing::print(QWidget* parent, const QString& documentName, const PagePainter& painter) {
  printer_.setDocName(documentName);
  QPrintDialog dialog(&printer_, parent);
  dialog.setMinMax(1, 1);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  if (dialog.exec() != QDialog::Accepted) return false;
  return paintPage(printer_, painter);
}

void Printing::preview(QWidget* parent, const QString& documentName, const PagePainter& painter) {
  printer_.setDocName(documentName);
  QPrintPreviewDialog dialog(&printer_, parent);
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&painter](QPrinter* printer) { paintPage(*printer, painter); });
  dialog.exec();
}

bool Printing::setup(QWidget* parent) {
  QPrintDialog dialog(&printer_, parent);
  dialog.setWindowTitle(QPrintDialog::tr("Print Setup"));
  dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vq
