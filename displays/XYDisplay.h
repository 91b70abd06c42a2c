#pragma once
// CXYDisplay: one graph plotted against another. Every ring entry in which both axis graphs
// (AppSettings::xyGraphX, ::xyGraphY) are valid becomes a small cross; each axis is scaled by its
// graph's xyScale and has a grid labelled in steps from the centre; a legend line shows the newest
// values. Its context menu holds the scale menus of the two axis graphs.
//
// A plain class owned by the X-Y frame's logic (CXYFDisplay). The view widget forwards size,
// paint, the view updates, context-menu and print requests and draws into its persistent backing
// image through the Canvas; a returned ViewAction::invalidate asks it to clear the image and call
// draw. The view sends msg::Autoscale to the chart view (synchronously, through the bus) at the
// start of every full drawing and when a point falls beyond the plot on an automatically scaled
// axis.
//
// The tables, settings, catalogue and bus must outlive the view; xyGraphX and xyGraphY must be
// graph slots (0..7), as the settings loader guarantees. UI thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "core/AppSettings.h"
#include "core/Catalogue.h"
#include "core/Tables.h"
#include "displays/ContextMenu.h"
#include "displays/ViewAction.h"
#include "platform/Canvas.h"
#include "platform/MessageBus.h"

namespace vq {

// Command identifiers of the X-Y window's File menu.
inline constexpr int kXyPreviewCommand = 32840;
inline constexpr int kXyPrintCommand = 32841;
inline constexpr int kXyQuitCommand = 32842;
inline constexpr int kPrintCommand = 57607;  // the main menu's Print, passed on to the X-Y view

struct XYLayout {
  int32_t right = 0;       // client width - 1
  int32_t bottom = 0;      // client height - 1
  int32_t fontHeight = 0;  // from the text size table
  int32_t margin = 0;      // width of the left label column
  int32_t plotBottom = 0;  // the plot occupies y = 0 .. plotBottom
  int32_t halfWidth = 0;
  int32_t halfHeight = 0;
  int32_t labelY = 0;  // y of the legend line
  bool operator==(const XYLayout&) const = default;
};

class CXYDisplay {
 public:
  static constexpr const char* kDocumentTitle = "Orbanel X-Y Display";
  static constexpr int kPrintPages = 1;
  enum class PrintRequest { None, Print, Preview };

  // The result of convToPoint for one ring slot.
  struct PlotPoint {
    std::optional<platform::Point> point;  // where the cross goes; nothing for no cross
    bool rescaled = false;                 // beyond the plot and rescaled: redraw everything
  };

  CXYDisplay(Tables& tables, const AppSettings& settings, const Catalogue& catalogue,
             platform::MessageBus& bus);

  // msg::ViewResize: titles the private document (print jobs and preview); the layout stays.
  intptr_t onViewResize();
  const std::string& documentTitle() const { return documentTitle_; }

  // A new client size: the layout of a client area of cx by cy pixels; the window is redrawn.
  ViewAction onSize(int32_t cx, int32_t cy);
  void layOut(int32_t cx, int32_t cy);
  const XYLayout& layout() const { return layout_; }
  const std::optional<platform::FontSpec>& font() const { return font_; }

  // The full drawing on a cleared image: grid, a cross per plottable ring entry, and the legend
  // when the ring holds more than two entries.
  ViewAction draw(platform::Canvas& canvas);
  // A view update: a redraw request redraws everything, any other adds the newest point.
  ViewAction onViewUpdate(platform::Canvas& canvas, const platform::Message& update);

  // The plot position of a ring slot's values. A point beyond the plot is drawn one pixel inside
  // its edge, unless its axis is scaled automatically: then the chart view recomputes the scales
  // and, when that changed the scale of an axis graph, the slot gives no cross and the whole view
  // is redrawn. A rescale that changes nothing (the chart computes only when the ring moved) keeps
  // the point at the edge, so a full drawing never asks for itself again.
  PlotPoint convToPoint(int32_t slot);

  // The scale menus of the X graph ("X Achse") and the Y graph ("Y Achse"); always shown.
  ContextMenu contextMenu() const;
  // A scale command of the X graph's or the Y graph's row while the ring holds entries: result 1
  // and a redraw. Result 0 for any other identifier.
  ViewAction command(int id);

  // Which print a command asks for (32841 and 57607 print, 32840 previews).
  static PrintRequest printRequest(int id);
  // The printed page: the layout redone for the page without distortion, then the view drawn on it.
  // The page layout stays until the next size change.
  ViewAction print(platform::Canvas& canvas, const platform::Rect& page);

 private:
  void drawGrid(platform::Canvas& canvas);
  void drawLegend(platform::Canvas& canvas, int32_t slot);
  static void drawCross(platform::Canvas& canvas, platform::Point at);
  void sendAutoScale();

  Tables& tables_;
  const AppSettings& settings_;
  const Catalogue& catalogue_;
  platform::MessageBus& bus_;
  std::string documentTitle_;
  XYLayout layout_;
  std::optional<platform::FontSpec> font_;
};

}  // namespace vq
