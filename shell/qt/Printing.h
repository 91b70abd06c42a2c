#pragma once
// Print, Preview and Printer Setup on Qt PrintSupport. The chart view and the X-Y display print
// one page each: they hand over a painter function that draws the page on a Canvas, given the
// page's printable rectangle in device units. Printer Setup is the page set-up (paper,
// orientation, margins); what it and the print dialog choose is kept for the next print and
// preview. Without a printer installed the job goes to a PDF file. The page itself is drawn by
// displays/qt/PrintPage.
//
// Ownership and threads: the dialogs object owns one for the whole run; user-interface thread
// only. The painter function is called while a print or preview call runs, never later.

#include <QPrinter>
#include <QString>

#include "displays/qt/PrintPage.h"

class QWidget;

namespace vq {

class Printing {
 public:
  Printing();

  // The print dialog, then the page; false when the user cancelled.
  bool print(QWidget* parent, const QString& documentName, const PagePainter& painter);
  // The print preview with its tool bar (print, pages, zoom, close).
  void preview(QWidget* parent, const QString& documentName, const PagePainter& painter);
  // The page set-up dialog; its choice is kept for the next print and preview.
  bool setup(QWidget* parent);

  QPrinter& printer() { return printer_; }

 private:
  QPrinter printer_;
};

}  // namespace vq
