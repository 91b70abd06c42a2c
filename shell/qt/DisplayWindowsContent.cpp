/*
 * Builds the client widgets for the bar-graph, pointer-meter and X-Y windows and pairs them with
 * the ids they are registered under. installDisplayContents() hands these functions to
 * DisplayWindows, which calls them each time such a window opens, so every opening gets a new
 * widget.
 */
#include "shell/qt/DisplayWindowsContent.h"

#include "displays/WindowId.h"
#include "displays/qt/BarWidget.h"
#include "displays/qt/PointerWidget.h"
#include "displays/qt/XYFrameWidget.h"

namespace vq {

DisplayContent barGraphContent(QWidget* window, AppContext& app) {
  auto* view = new BarWidget(app.tables, app.catalogue, window);
  DisplayContent content;
  content.widget = view;
  content.handlers = {{WindowId::BarGraph, view}};
  return content;
}

DisplayContent pointerMeterContent(QWidget* window, AppContext& app) {
  auto* view = new PointerWidget(app.tables, app.catalogue, window);
  DisplayContent content;
  content.widget = view;
  content.handlers = {{WindowId::PointerMeter, view}};
  return content;
}

DisplayContent xyContent(QWidget* window, AppContext& app, Printing& printing) {
  auto* frame = new XYFrameWidget(app.tables, app.settings, app.catalogue, app.bus, window);
  // The widget prints through this callback and passes its own parent, job name and page painter;
  // the flag chooses between preview and paper.
  frame->setPrintHandler(
      [&printing](bool preview, QWidget* parent, const QString& name, const PagePainter& page) {
        if (preview) {
          printing.preview(parent, name, page);
        } else {
          printing.print(parent, name, page);
        }
      });
  DisplayContent content;
  content.widget = frame;
  // Two ids for one client: the frame and the view inside it each receive their own messages. Both
  // pointers stay valid as long as the frame.
  content.handlers = {{WindowId::XYFrame, frame}, {WindowId::XYDisplay, &frame->viewWidget()}};
  content.command = [frame](int id) { return frame->command(id); };
  return content;
}

void installDisplayContents(DisplayWindows& windows, Printing& printing) {
  windows.setContentFactory(DisplayWindow::BarGraph, &barGraphContent);
  windows.setContentFactory(DisplayWindow::PointerMeter, &pointerMeterContent);
  // A factory takes only the window and the context, so the lambda carries the printing object
  // along by reference.
  windows.setContentFactory(DisplayWindow::XY, [&printing](QWidget* window, AppContext& app) {
    return xyContent(window, app, printing);
  });
}

}  // namespace vq
