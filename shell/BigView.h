#pragma once
// The separate big-text window: the current value of each graph in a grid, in the
// largest font that fits. The layout and drawing on a Canvas; the Qt window
// (shell/qt/BigTextWindow) forwards sizes, repaints and the view updates and keeps the backing
// image the drawing goes into.
//
// Ownership and threads: exists while its window is open, on the user-interface thread only. The
// sources outlive it.

#include <cstdint>

#include "displays/ViewAction.h"
#include "platform/Canvas.h"
#include "shell/BigTextSources.h"

namespace vq {

class BigView {
 public:
  explicit BigView(BigTextSources sources) : src_(std::move(sources)) {}

  // A new size (also by msg::ViewResize): the font is fitted again at the next drawing; the caller
  // redraws completely.
  ViewAction resize(int32_t width, int32_t height);
  // The repaint of a cleared surface: draws only once a drawing found a newest slot above 0 and
  // the ring holds at least two entries.
  void paint(platform::Canvas& canvas);
  // Any view update: draws the newest sample over what is shown.
  ViewAction viewUpdate(platform::Canvas& canvas);

  int32_t fontHeight() const { return fontHeight_; }
  int32_t rows() const { return rows_; }
  int32_t columns() const { return columns_; }
  int32_t rowPitch() const { return rowPitch_; }
  int32_t newestSlot() const { return newestSlot_; }

 private:
  void draw(platform::Canvas& canvas);

  BigTextSources src_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool needFit_ = true;
  int32_t newestSlot_ = 0;
  int32_t fontHeight_ = 3;
  int32_t rows_ = 1;
  int32_t columns_ = 1;
  int32_t rowPitch_ = 0;
};

}  // namespace vq
