#pragma once
// The chart view's widget (COrbanelView's drawing): the plot surface with its backing image, and
// the horizontal and vertical scroll bars as position controls. It forwards size changes, paint,
// clicks (value read-out), double clicks (end of the read-out), the context menu, the scroll bars'
// actions (as ScrollCodes), the view updates and msg::Autoscale to the ChartView, and mirrors the
// view's scroll bar models after every call. The vertical bar shows only while the zoomed range is
// taller than the window.
//
// The host (the main frame's chart pane) registers it, or forwards its messages to it, as
// WindowId::ChartView. Status texts and message boxes go through the view's platform::Ui.
//
// Ownership: owns its ChartView; everything in ChartViewLinks outlives it. UI thread only.

#include <QWidget>
#include <functional>

#include "displays/ChartView.h"
#include "displays/qt/PrintPage.h"
#include "displays/qt/ViewSurface.h"
#include "platform/MessageBus.h"

class QScrollBar;

namespace vq {

class ChartWidget : public QWidget, public platform::MessageHandler {
 public:
  explicit ChartWidget(const ChartViewLinks& links, QWidget* parent = nullptr);
  ~ChartWidget() override;

  ChartView& view() { return view_; }
  // The plot's client area (without the scroll bars).
  ViewSurface& surface();
  QScrollBar& horizontalBar() { return *hBar_; }
  QScrollBar& verticalBar() { return *vBar_; }

  // the view updates and msg::Autoscale; 0 for any other message.
  intptr_t handleMessage(const platform::Message& message) override;
  // The view became the active view: a complete redraw.
  void activate();
  // A complete redraw at the next paint.
  void invalidate();
  // The vertical position back to the top of the zoomed range (Options OK), as a scroll to the
  // start would.
  void scrollToTop();
  // The one printed page; the window is drawn anew afterwards.
  void printPage(platform::Canvas& canvas, const platform::Rect& page);
  PagePainter pagePainter();

  // Whether the main frame is minimised (the view then ignores the view updates). Default: this
  // widget's top-level window.
  void setMinimisedQuery(std::function<bool()> query) { minimised_ = std::move(query); }
  // A context-menu command the view does not take goes here (to the main frame).
  void setCommandFallback(std::function<void(int id)> fallback) { fallback_ = std::move(fallback); }
  void setMenuRunner(MenuRunner runner);
  // Told after a click or a key has placed or moved a cursor.
  void setCursorListener(std::function<void()> listener) { cursorMoved_ = std::move(listener); }

 private:
  class Surface;
  friend class Surface;

  void scrollAction(Qt::Orientation orientation, int action);
  void scroll(Qt::Orientation orientation, ScrollCode code, int32_t thumb);
  void syncBars();
  void resized(int width, int height);
  ViewAction menuCommand(int id);
  void cursorsMoved(const ViewAction& action);

  ChartView view_;
  Surface* surface_;
  QScrollBar* hBar_;
  QScrollBar* vBar_;
  std::function<bool()> minimised_;
  std::function<void(int)> fallback_;
  std::function<void()> cursorMoved_;
};

}  // namespace vq
