#include "shell/qt/Printing.h"

#include <QPrintDialog>

namespace vq {

Printing::Printing() : printer_(QPrinter::HighResolution) {}

bool Printing::print(QWidget* parent, const QString& documentName, const PagePainter& painter) {
  return printPage(printer_, parent, documentName, painter);
}

void Printing::preview(QWidget* parent, const QString& documentName, const PagePainter& painter) {
  previewPage(printer_, parent, documentName, painter);
}

bool Printing::setup(QWidget* parent) {
  QPrintDialog dialog(&printer_, parent);
  dialog.setWindowTitle(QPrintDialog::tr("Print Setup"));
  dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace vq
