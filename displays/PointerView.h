#pragma once
// CZeiger: the newest value of every graph as a needle on one common dial (±45 degrees around the
// vertical, in a logical space of 1300 by 1000 units stretched over the client area), with the
// value texts along the bottom, and the per-graph scale menu acting on pointerScale /
// pointerAutoScale.
//
// A plain class: the pointer-meter widget owns it for the life of its window and forwards size
// changes, the view updates, paint and context-menu requests, drawing into its persistent backing
// image through the Canvas. Updates erase the old needles by drawing them again in white, which
// also wipes whatever else they crossed until the next full drawing. UI thread only.

#include <array>
#include <cstdint>
#include <optional>

#include "core/Catalogue.h"
#include "core/Tables.h"
#include "displays/ContextMenu.h"
#include "displays/ViewAction.h"
#include "platform/Canvas.h"

namespace vq {

class CZeiger {
 public:
  static constexpr int kMaxDivisions = 16;
  static constexpr platform::Size kWindowExtent{1300, 1000};  // the dial's logical window
  static constexpr platform::Point kCentre{650, 950};
  static constexpr int32_t kNeedleRadius = 900;

  struct Needle {
    platform::Point tip{};
    float value = 0.0f;
    bool drawn = false;
  };

  // Both must outlive the view.
  CZeiger(Tables& tables, const Catalogue& catalogue);

  // A new client size (also by msg::ViewResize): scale divisions and font from the window
  // diagonal.
  ViewAction onSize(int32_t cx, int32_t cy);
  // The full drawing on a cleared image: the scale and the needles of the last update (the zero
  // needle when there are none).
  void draw(platform::Canvas& canvas, const platform::Rect& client);
  // Any view update: old needles erased with white, the newest values drawn.
  ViewAction onViewUpdate(platform::Canvas& canvas, const platform::Rect& client);

  // Every active graph's scale menu; nothing without an active graph or with fewer than two
  // ring entries.
  std::optional<ContextMenu> contextMenu() const;
  // Result 1 for a scale command of an active graph while the ring holds entries, else 0.
  ViewAction command(int id);

  // The needle tip of a value of graph g: at most S (2 or 4) times 45 degrees from the vertical,
  // right of the centre for positive values.
  platform::Point needleTip(float value, const GraphRecord& graph) const;

  int divisions() const { return divisions_; }
  int32_t dialFontHeight() const { return dialFontHeight_; }
  const platform::FontSpec& font() const { return font_; }
  const Needle& needle(int g) const { return needles_[g]; }
  bool anyNeedle() const { return anyNeedle_; }

 private:
  double scaleMaximum() const { return tables_.uses4000Counts ? 4.0 : 2.0; }
  void fillTables();
  void prepare(platform::Canvas& canvas, const platform::Rect& client);
  void drawScale(platform::Canvas& canvas);
  void selectGraphPen(platform::Canvas& canvas, const GraphRecord& graph);
  // Draws the value text at x and returns the x after it.
  int32_t drawValueText(platform::Canvas& canvas, int32_t x, int g, float value);

  Tables& tables_;
  const Catalogue& catalogue_;
  std::array<Needle, kGraphCount> needles_{};
  int32_t clientWidth_ = 0;
  int32_t clientHeight_ = 0;
  platform::FontSpec font_{35, 400};
  int divisions_ = 2;
  int32_t dialFontHeight_ = 35;
  std::array<float, 2 * kMaxDivisions + 1> sinTable_{};
  std::array<float, 2 * kMaxDivisions + 1> cosTable_{};
  bool anyNeedle_ = false;
};

}  // namespace vq
