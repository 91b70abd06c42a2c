#pragma once
// The client area of a display view: a widget with a persistent backing image that stands for the
// window's surface. Small updates draw into the image through a Canvas and repaint only the area
// they touched; an invalidation asks for a full redraw, which runs at the next paint on a cleared
// image, so several invalidations in a row cost one redraw; the paint event otherwise only copies
// the image. A size change gives a new white image and a full redraw.
//
// The image is never replaced or painted by a second painter while a canvas paints on it: a size
// change that arrives then (a layout run from inside a drawing) is taken up once the canvas has
// ended, and a drawing or redraw that arrives then (an event loop run inside a drawing) is done
// by a full redraw afterwards.
//
// Subclasses draw the full picture in fullRedraw() and hear of size changes in resized(); they
// forward mouse and context-menu events to their view class themselves.
//
// Ownership and threads: a child widget of its window; user-interface thread only.

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

#include "displays/ContextMenu.h"
#include "displays/ViewAction.h"
#include "displays/qt/MenuData.h"
#include "platform/Canvas.h"

namespace vq {

class ViewSurface : public QWidget {
 public:
  explicit ViewSurface(QWidget* parent = nullptr);

  // Draws over the picture as it is and repaints what was touched.
  void drawOver(const std::function<void(platform::Canvas&)>& drawing);
  // The whole picture is drawn anew at the next paint.
  void invalidate();
  bool redrawPending() const { return redrawPending_; }
  // A pending full redraw, now (tests, printing, screenshots).
  void flush();
  // Applies a view's answer: an invalidation when it asks for one.
  void apply(const ViewAction& action) {
    if (action.invalidate) invalidate();
  }

  // The picture, with a pending redraw done first.
  const QImage& image();
  // The area the last drawOver() touched and repainted (image pixels).
  QRect lastDamage() const { return lastDamage_; }
  // Full redraws so far.
  int redraws() const { return redraws_; }
  // Inside this widget's paint event: nothing may change its geometry now.
  bool painting() const { return painting_; }
  platform::Rect clientRect() const { return {0, 0, width(), height()}; }

  // Shows a view's context menu (nothing when there is none) and hands the chosen identifier to
  // `command`, whose answer is applied.
  void runMenu(const std::optional<ContextMenu>& menu, const QPoint& globalPos,
               const std::function<ViewAction(int id)>& command);
  void setMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }

 protected:
  virtual void fullRedraw(platform::Canvas& canvas) = 0;
  virtual void resized(int width, int height) {
    (void)width;
    (void)height;
  }
  // After a full redraw, once its canvas has ended.
  virtual void redrawn() {}

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void redrawNow();
  void takeSize(QSize size);
  // What waited for the image's painter to end.
  void canvasEnded();

  QImage image_;
  std::optional<QSize> deferredSize_;
  bool painting_ = false;
  bool redrawPending_ = true;
  int redraws_ = 0;
  QRect lastDamage_;
  MenuRunner menuRunner_;
};

}  // namespace vq
