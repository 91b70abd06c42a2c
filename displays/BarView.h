#pragma once
// BARView: the newest value of every graph as a horizontal bar on a common scale, labelled with its
// value text, and the per-graph scale menu acting on barScale / barAutoScale.
//
// A plain class: the bar-graph widget owns it for the life of its window, forwards size changes,
// the view updates, paint and context-menu requests, and draws into its persistent backing image
// through the Canvas (a full drawing on a cleared image, updates straight over it). It reads the
// ring and the graphs and writes only the bar scale fields. UI thread only.

#include <array>
#include <cstdint>
#include <optional>

#include "core/Catalogue.h"
#include "core/Tables.h"
#include "displays/ContextMenu.h"
#include "displays/ViewAction.h"
#include "platform/Canvas.h"

namespace vq {

class BARView {
 public:
  static constexpr platform::FontSpec kDefaultFont{35, 400};

  // Both must outlive the view.
  BARView(Tables& tables, const Catalogue& catalogue);

  // A new client size (also by msg::ViewResize): the font is chosen again at the next drawing.
  ViewAction onSize(int32_t cx, int32_t cy);
  // The full drawing: scale and bars on a cleared image. `client` is the client rectangle.
  void draw(platform::Canvas& canvas, const platform::Rect& client);
  // Any view update: the bars of graphs with a new value are erased with white and
  // drawn again over the picture; graphs without a valid newest value keep their old bar.
  ViewAction onViewUpdate(platform::Canvas& canvas, const platform::Rect& client);

  // Every active graph's scale menu; nothing without an active graph or with fewer than two
  // ring entries.
  std::optional<ContextMenu> contextMenu() const;
  // A scale command of an active graph while the ring holds entries: result 1. Result 0 for any
  // other identifier, which the view does not handle.
  ViewAction command(int id);

  const platform::Rect& barRect(int g) const { return barRect_[g]; }
  int32_t barFontHeight() const { return barFontHeight_; }
  const std::optional<platform::FontSpec>& barFont() const { return barFont_; }
  bool sizeChanged() const { return sizeChanged_; }

 private:
  struct Layout {
    int32_t newest = 0;
    int32_t validCount = 0;  // active graphs valid in the newest slot
    double fullScale = 0;
    int32_t marks = 0;
    int32_t textWidth = 0;
    int32_t bottomY = 0;
    int32_t clientRight = 0;
    double pixelsPerCount = 0;
    int32_t zeroX = 0;
    double markSpacing = 0;
    int32_t rowHeight = 0;
  };

  Layout beginLayout(platform::Canvas& canvas, const platform::Rect& client) const;
  void finishLayout(platform::Canvas& canvas, const platform::Rect& client, Layout& layout);
  void drawScale(platform::Canvas& canvas, const Layout& layout);
  struct ScaleLabel {
    char text[16] = {};
    platform::Size size;  // in the current font
  };
  // The "%4.1f" label of the scale mark for `value`.
  ScaleLabel scaleLabel(platform::Canvas& canvas, int32_t value) const;
  void drawBars(platform::Canvas& canvas, const Layout& layout);

  Tables& tables_;
  const Catalogue& catalogue_;
  std::array<platform::Rect, kGraphCount> barRect_{};
  int32_t storedWidth_ = 0;
  int32_t storedHeight_ = 0;
  int32_t barFontHeight_ = 0;
  bool sizeChanged_ = false;
  std::optional<platform::FontSpec> barFont_;
};

}  // namespace vq
