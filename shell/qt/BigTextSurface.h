#pragma once
// The persistent backing image of a big-text view: it stands for the window's surface. Updates
// draw into it through a Canvas and ask for a repaint; a full redraw clears it to white and
// draws it anew; the paint event only copies it to the screen.
//
// Ownership and threads: a member of its widget; user-interface thread only.

#include <QImage>
#include <QSize>
#include <functional>

#include "platform/Canvas.h"

class QWidget;

namespace vq {

class BigTextSurface {
 public:
  explicit BigTextSurface(QWidget& widget) : widget_(widget) {}

  // A new size: a white image of it (the old contents are dropped; a full redraw follows).
  void resize(const QSize& size);
  // Draws into the image as it is, then repaints the widget.
  void draw(const std::function<void(platform::Canvas&)>& drawing);
  // Clears the image to white, draws, repaints.
  void redraw(const std::function<void(platform::Canvas&)>& drawing);
  // Copies the image to the widget; called from its paint event.
  void paint();

  const QImage& image() const { return image_; }

 private:
  QWidget& widget_;
  QImage image_;
};

}  // namespace vq
