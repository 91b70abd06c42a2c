#include "shell/qt/Printing.h"

#include <QDir>
#include <QPageSetupDialog>
#include <QtGlobal>
#include <memory>

namespace vq {

namespace {

// Qt's page set-up warns that it "cannot be used on non-native printers" when the printer is a
// PDF file, though its Unix dialog handles that case in full: the one case there is no printer
// installed. Only that line is kept off the program's standard error while the dialog is made.
class PageSetupWarningFilter {
 public:
  PageSetupWarningFilter() { previous_ = qInstallMessageHandler(&filter); }
  ~PageSetupWarningFilter() { qInstallMessageHandler(previous_); }
  PageSetupWarningFilter(const PageSetupWarningFilter&) = delete;
  PageSetupWarningFilter& operator=(const PageSetupWarningFilter&) = delete;

 private:
  static void filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.contains(QLatin1String("non-native printers"))) return;
    if (previous_) previous_(type, context, message);
  }
  static inline QtMessageHandler previous_ = nullptr;
};

// Without a printer the job goes to a PDF file; the print dialog shows this name to change.
void defaultPdfName(QPrinter& printer, const QString& documentName) {
  if (printer.outputFormat() != QPrinter::PdfFormat || !printer.outputFileName().isEmpty()) return;
  printer.setOutputFileName(QDir::home().filePath(documentName + QStringLiteral(".pdf")));
}

}  // namespace

Printing::Printing() : printer_(QPrinter::HighResolution) {}

bool Printing::print(QWidget* parent, const QString& documentName, const PagePainter& painter) {
  defaultPdfName(printer_, documentName);
  return printPage(printer_, parent, documentName, painter);
}

void Printing::preview(QWidget* parent, const QString& documentName, const PagePainter& painter) {
  previewPage(printer_, parent, documentName, painter);
}

bool Printing::setup(QWidget* parent) {
  std::unique_ptr<QPageSetupDialog> dialog;
  {
    const PageSetupWarningFilter quiet;
    dialog = std::make_unique<QPageSetupDialog>(&printer_, parent);
  }
  return dialog->exec() == QDialog::Accepted;
}

}  // namespace vq
