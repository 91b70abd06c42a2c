#pragma once
// The X-Y window's frame (CXYFDisplay) inside its top-level window: the menu bar built from the
// frame's menu data above the X-Y view's widget. msg::XySetup makes the view and the menus,
// msg::ViewResize titles the view's document; the menu commands go to the frame (axis choice,
// Quit), then to the view (print, preview, scale commands). Registered by its window as
// WindowId::XYFrame while the window is open; the view widget registers as WindowId::XYDisplay.
//
// Printing goes through a print handler (the application's, which keeps the chosen printer);
// without one the widget prints through a printer of its own.
//
// Ownership: owns the frame logic (and so the view) and the view widget; the tables, settings,
// catalogue and bus outlive it. UI thread only.

#include <QPrinter>
#include <QWidget>
#include <functional>
#include <memory>

#include "displays/XYDisplayFrame.h"
#include "displays/qt/PrintPage.h"
#include "displays/qt/XYWidget.h"
#include "platform/MessageBus.h"

class QMenuBar;

namespace vq {

class XYFrameWidget : public QWidget, public platform::MessageHandler {
 public:
  using PrintHandler = std::function<void(bool preview, QWidget* parent,
                                          const QString& documentName, const PagePainter& page)>;

  XYFrameWidget(Tables& tables, AppSettings& settings, const Catalogue& catalogue,
                platform::MessageBus& bus, QWidget* parent = nullptr);
  ~XYFrameWidget() override;

  CXYFDisplay& frame() { return frame_; }
  XYWidget& viewWidget() { return *view_; }
  QMenuBar& menuBar() { return *menuBar_; }

  // msg::XySetup (result 0) and msg::ViewResize (result 1 once set up).
  intptr_t handleMessage(const platform::Message& message) override;
  // A command of the window's menus, or the main window's Print passed on. False when neither
  // the frame nor the view took it.
  bool command(int id);

  void setPrintHandler(PrintHandler handler) { printHandler_ = std::move(handler); }
  // The one page, as print and preview draw it.
  void printPage(platform::Canvas& canvas, const platform::Rect& page) {
    view_->printPage(canvas, page);
  }

 private:
  void showMenuBar();
  void print(bool preview);

  CXYFDisplay frame_;
  QMenuBar* menuBar_;
  XYWidget* view_;
  PrintHandler printHandler_;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace vq
