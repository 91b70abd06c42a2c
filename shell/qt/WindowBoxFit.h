#pragma once
// Puts a top-level window at a stored outer box (decoration included, as the settings keep it).
// Qt sizes a window by its client area, and a window manager tells the decoration only after
// the window is mapped, often a few event-loop turns after the show; so the window first gets
// the box's size as its client and gives way by the decoration as soon as that is known. The
// box is first put wholly on the available area of its screen.
//
// Ownership and threads: a child of the window it fits (goes with it); user-interface thread.

#include <QMargins>
#include <QObject>
#include <functional>

#include "core/AppSettings.h"
#include "shell/FrameGeometry.h"

class QWidget;

namespace vq {

// The available area of the screen that shows most of the box (the primary screen when none
// does).
ScreenArea availableAreaFor(const WindowBox& box);

class WindowBoxFit : public QObject {
 public:
  // The decoration around the window's client; by default its frame geometry less its geometry.
  using MarginSource = std::function<QMargins(const QWidget& window)>;

  // Moves and sizes `window` (not yet shown) at `box` placed on `area`. `fitted` runs once the
  // client has given way to the decoration.
  WindowBoxFit(QWidget& window, const WindowBox& box, const ScreenArea& area,
               std::function<void()> fitted = {}, MarginSource margins = {});

  // The outer box the window is kept to.
  const WindowBox& box() const { return box_; }
  bool fitted() const { return fitted_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitToDecoration();

  QWidget& window_;
  WindowBox box_;
  std::function<void()> onFitted_;
  MarginSource margins_;
  bool fitted_ = false;
};

}  // namespace vq
