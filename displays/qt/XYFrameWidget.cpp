/*
 * Hosts the X-Y frame's logic in a widget with a menu bar above the view. Set-up creates the view,
 * attaches it to the view widget and fills the bar; from then on a chosen menu item runs through
 * command(), which offers it to the frame, then to printing, then to the view.
 */
#include "displays/qt/XYFrameWidget.h"

#include <QAction>
#include <QMenuBar>
#include <QVBoxLayout>

#include "displays/qt/MenuData.h"

namespace vq {

XYFrameWidget::XYFrameWidget(Tables& tables, AppSettings& settings, const Catalogue& catalogue,
                             platform::MessageBus& bus, QWidget* parent)
    : QWidget(parent),
      frame_(tables, settings, catalogue, bus),
      menuBar_(new QMenuBar(this)),
      view_(new XYWidget(this)) {
  // Keeps the bar inside this window on platforms with a global menu bar.
  menuBar_->setNativeMenuBar(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(menuBar_);
  layout->addWidget(view_);
  QObject::connect(menuBar_, &QMenuBar::triggered, this, [this](QAction* action) {
    if (const int id = commandOf(action)) command(id);
  });
}

// Members are destroyed before Qt deletes child widgets, so the view widget would outlive the view
// owned by frame_; detaching drops its pointer first.
XYFrameWidget::~XYFrameWidget() { view_->attach(nullptr); }

intptr_t XYFrameWidget::handleMessage(const platform::Message& message) {
  if (const auto* setup = std::get_if<platform::msg::XySetup>(&message)) {
    const intptr_t result = frame_.setup(setup->width, setup->height);
    // Must follow setup(), since the view exists only from then on.
    view_->attach(frame_.view());
    showMenuBar();
    return result;
  }
  if (const auto* resize = std::get_if<platform::msg::ViewResize>(&message))
    return frame_.viewResize(resize->width, resize->height);
  return 0;
}

void XYFrameWidget::showMenuBar() { fillMenuBar(*menuBar_, frame_.menuBar()); }

bool XYFrameWidget::command(int id) {
  const CXYFDisplay::FrameAction action = frame_.command(id);
  // A nonzero result means the frame took the command, and the view never sees it.
  if (action.result != 0) {
    if (action.menuChanged) showMenuBar();
    if (action.invalidate) view_->invalidate();
    if (action.close) window()->close();
    return true;
  }
  CXYDisplay* view = frame_.view();
  if (view == nullptr) return false;
  // Print requests are caught here because they need a printer and a dialog, before the view's own
  // commands are tried.
  switch (CXYDisplay::printRequest(id)) {
    case CXYDisplay::PrintRequest::Print:
      print(false);
      return true;
    case CXYDisplay::PrintRequest::Preview:
      print(true);
      return true;
    case CXYDisplay::PrintRequest::None:
      break;
  }
  const ViewAction result = view->command(id);
  view_->apply(result);
  return result.result != 0;
}

void XYFrameWidget::print(bool preview) {
  const CXYDisplay* view = frame_.view();
  const QString title = QString::fromStdString(view != nullptr && !view->documentTitle().empty()
                                                   ? view->documentTitle()
                                                   : CXYDisplay::kDocumentTitle);
  const PagePainter page = [this](platform::Canvas& canvas, const platform::Rect& rect) {
    printPage(canvas, rect);
  };
  if (printHandler_) {
    printHandler_(preview, window(), title, page);
    return;
  }
  // Created on first use and kept, so the settings chosen in one job carry over to the next.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (preview) {
    vq::previewPage(*printer_, window(), title, page);
  } else {
    // The qualifier is needed: the member printPage() would otherwise hide the free function.
    vq::printPage(*printer_, window(), title, page);
  }
}

}  // namespace vq
