#pragma once
// Printing one page through Qt PrintSupport, shared by the chart view and the X-Y display: a page
// painter draws the page on a Canvas, given the page's printable rectangle in device units (the
// Canvas' origin at its top-left corner).
//
// UI thread only. The painter is called while a call runs, never later; the printer is the
// caller's (it keeps the chosen printer for the next job).

#include <QString>
#include <functional>

#include "platform/Canvas.h"

class QPrinter;
class QWidget;

namespace vq {

using PagePainter = std::function<void(platform::Canvas& canvas, const platform::Rect& page)>;

// Draws the page on the printer (a PDF printer too). False when it cannot be painted on.
bool paintPage(QPrinter& printer, const PagePainter& painter);
// The print dialog (one page only), then the page. False when cancelled or not printed.
bool printPage(QPrinter& printer, QWidget* parent, const QString& documentName,
               const PagePainter& painter);
// The print preview with its tool bar (print, pages, zoom, close).
void previewPage(QPrinter& printer, QWidget* parent, const QString& documentName,
                 const PagePainter& painter);

}  // namespace vq
