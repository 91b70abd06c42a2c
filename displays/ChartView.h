#pragma once
// The main window's chart (COrbanelView) as a plain class: all active graphs against time from
// the sample ring, with the value grid, the time grid with clock labels, the series markers and
// the legend line; the GDM 705 screen image while the graphics mode runs; the handling of
// the view updates and msg::Autoscale; printing on one page; scrolling, the value read-out and the
// context menu with the scale and paging commands.
//
// The Qt widget (displays/qt/) owns one ChartView and a backing image standing for its window
// surface. It forwards size, paint, scroll, mouse and context-menu events and the messages; it
// passes a Canvas on the backing image to every call that draws. A full redraw (draw) goes onto a
// cleared image; the small updates (a new column, the marker column, the read-out legend) draw
// straight over what is there. When a call returns ViewAction::invalidate, the widget clears the
// image and calls draw. The scroll bars are position controls only: the widget mirrors
// horizontalBar()/verticalBar() after each call and reports the user's actions as ScrollCodes.
//
// docs/chart-view.md has the event table and the behaviour choices.
// Files: ChartView.cpp (size, messages, printing), ChartDrawing.cpp (full redraw, screen image),
// ChartSample.cpp (new column, marker column), ChartAutoScale.cpp, ChartNavigation.cpp,
// ChartMenus.cpp.
//
// Ownership: everything in ChartViewLinks is owned elsewhere and must outlive the view. The view
// exists from the main frame's creation to program end; it sets Tables::chartViewExists while it
// lives. Threads: user-interface thread only (the ring and graphs are written on it too; the
// screen image may change under a redraw, which then shows part of the old screen).

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "core/Catalogue.h"
#include "core/GraphicsScreen.h"
#include "core/Playback.h"
#include "core/Tables.h"
#include "core/TimeAxis.h"
#include "displays/ChartAxes.h"
#include "displays/ChartCursors.h"
#include "displays/ChartLayout.h"
#include "displays/ContextMenu.h"
#include "displays/ScrollBarModel.h"
#include "displays/ViewAction.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/MessageBus.h"
#include "platform/Ui.h"

namespace vq {

struct ChartViewLinks {
  Tables& tables;         // graphs and ring (read); scales written by autoScale() and the menu
  AppSettings& settings;  // zoomFactor, traceBackPercent read; chartPaneWidth, plotHeight written
  const Catalogue& catalogue;
  TimeAxis& timeAxis;  // the time grid's spacing; follows the markers drawn
  Playback& playback;  // paging items and commands
  bool& chartHeld;     // shown range fixed (scrolled back, or a playback screen)
  const std::atomic<bool>& graphicsMode;
  const GraphicsScreen& graphicsScreen;
  platform::Ui& ui;        // status panes and message boxes
  platform::Clock& clock;  // status date and the clock labels (local time)
};

class ChartView {
 public:
  explicit ChartView(const ChartViewLinks& links);
  ~ChartView();
  ChartView(const ChartView&) = delete;
  ChartView& operator=(const ChartView&) = delete;

  // --- size, drawing, messages ---
  // While the main frame creates its panes, size changes only choose the fonts.
  void setPanesBeingCreated(bool creating) { panesBeingCreated_ = creating; }
  // A new client size; the canvas is used to measure the axis font only. The widget lets the frame
  // recompute its layout afterwards.
  ViewAction onSize(int32_t cx, int32_t cy, platform::Canvas& canvas);
  // The full redraw onto a cleared surface.
  void draw(platform::Canvas& canvas);
  // The printed page: the screen layout stretched over `page`, the newest values in the
  // legend line.
  void print(platform::Canvas& canvas, const platform::Rect& page);
  static constexpr int kPrintPages = 1;
  // The view became the active view.
  ViewAction onActivate() { return {1, true}; }
  // A view update (see platform::msg); other messages do nothing.
  ViewAction viewUpdate(const platform::Message& update, platform::Canvas& canvas,
                        bool mainFrameMinimised);
  // msg::Autoscale: recomputes the scales when the ring position moved since the last run.
  intptr_t autoScale();
  // The pass itself: every graph's largest valid value over every ring slot.
  void computeAutoScale();

  int32_t valueToY(float value, int graph) const;

  // --- navigation ---
  ViewAction verticalScroll(ScrollCode code, int32_t thumb);
  ViewAction horizontalScroll(ScrollCode code, int32_t thumb);
  // Value read-out of the clicked column (client coordinates); draws the legend line. With the
  // axes in units, a click on a scale right of the plot puts that graph's scale on the left
  // (the result then asks for a redraw).
  // With the cursors shown, the click also puts cursor A on that column's sample, or with
  // `shift` cursor B (then without the read-out), and asks for a redraw.
  ViewAction click(platform::Point at, platform::Canvas& canvas, bool shift = false);
  void doubleClick() { cursorActive_ = false; }

  // --- context menu ---
  // Nothing when no menu is to be shown.
  std::optional<ContextMenu> contextMenu() const;
  // A command of the menu; result 1 when the view handled it, 0 when the main frame is to.
  ViewAction command(int id);

  // --- cursors ---
  // The cursors are taken and drawn only while shown (the cursor table is on the screen).
  void setCursorsShown(bool shown) { cursorsShown_ = shown; }
  bool cursorsShown() const { return cursorsShown_; }
  const CursorPair& cursors() const { return cursors_; }
  // A key: the cursor to the next sample (+1) or the one before (-1); a cursor not yet placed
  // goes to the newest sample drawn. Cursor A's entry is the read-out's too.
  ViewAction moveCursor(Cursor which, int direction);

  // --- axes in units ---
  // One graph's scale beside the plot: the first one is on the left, the others on the right.
  struct GraphScale {
    int graph = 0;
    ValueAxis axis;
    int32_t x = 0;  // left edge of its column
    int32_t width = 0;
  };
  // The scales of the last layout; empty with the option off.
  const std::vector<GraphScale>& scales() const { return scales_; }
  // The graph whose scale is on the left: the one chosen while it is active, else the first
  // active graph; -1 without any.
  int selectedGraph() const;
  void selectGraph(int graph) { selectedGraph_ = graph; }
  // Seconds between two lines of the time grid, chosen at the last full redraw.
  int32_t timeGridStep() const { return timeStep_; }

  // --- state ---
  const ChartLayout& layout() const { return layout_; }
  const ScrollBarModel& horizontalBar() const { return hBar_; }
  const ScrollBarModel& verticalBar() const { return vBar_; }
  int32_t fontHeight() const { return fontHeight_; }
  const std::optional<platform::FontSpec>& axisFont() const { return axisFont_; }
  const std::optional<platform::FontSpec>& legendFont() const { return legendFont_; }
  int32_t nextIndex() const { return nextIndex_; }
  int32_t nextX() const { return nextX_; }
  int32_t firstIndex() const { return firstIndex_; }
  int32_t shownCount() const { return shownCount_; }
  int32_t hiddenCount() const { return hiddenCount_; }
  int32_t hScroll() const { return hScroll_; }
  int32_t vScroll() const { return vScroll_; }
  bool dragging() const { return dragging_; }
  bool cursorActive() const { return cursorActive_; }
  int32_t cursorIndex() const { return cursorIndex_; }
  const platform::Rect& printRect() const { return printRect_; }

 private:
  // ChartView.cpp
  void relayout(int32_t cx, int32_t cy, platform::Canvas& canvas, bool sizeChange);
  void showDateTime();
  void errorBox(Row row);
  // ChartAxesDrawing.cpp
  void layOutAxes(platform::Canvas& canvas);
  void drawAxes(platform::Canvas& canvas);
  void chooseTimeStep(platform::Canvas& canvas, int32_t start);
  void drawTimeGrid(platform::Canvas& canvas, int32_t start);
  // The grid line and label of the column at x, when a round time lies between the entry at
  // `slot` and the one before it.
  void axisTimeMark(platform::Canvas& canvas, int32_t x, int32_t slot);
  // ChartCursorDrawing.cpp
  void drawCursors(platform::Canvas& canvas);
  void placeCursor(Cursor which, const CursorMark& mark);
  bool axesShown() const { return settings_.axesInUnits && !graphicsMode_.load(); }
  // ChartDrawing.cpp
  void drawChart(platform::Canvas& canvas, bool printing);
  void drawScreenImage(platform::Canvas& canvas, bool printing);
  void drawValueGrid(platform::Canvas& canvas);
  int32_t visibleRange();
  void applyMarkersBefore(int32_t start);  // the spacing in force in the first column
  void drawGraphs(platform::Canvas& canvas, int32_t start);
  bool drawTimeMark(platform::Canvas& canvas, int32_t x, int32_t slot);
  void drawLegend(platform::Canvas& canvas, int32_t slot);
  void blankLegend(platform::Canvas& canvas, int32_t x);
  void drawFirstPixels(platform::Canvas& canvas);
  void selectGraphPen(platform::Canvas& canvas, int graph) const;
  void setGraphTextColour(platform::Canvas& canvas, int graph) const;
  // ChartSample.cpp
  ViewAction drawSample(platform::Canvas& canvas);
  ViewAction markerColumn(platform::Canvas& canvas);
  bool offScale(float value, int graph) const;

  // Ring helpers.
  int32_t wrap(int32_t slot) const;
  int32_t previousSlot(int32_t slot) const;
  int32_t newestSlot() const;
  // The slot holds one of the ring's current entries (not a stale slot beyond `count`).
  bool isEntry(int32_t slot) const;

  Tables& tables_;
  SampleRing& ring_;
  AppSettings& settings_;
  const Catalogue& catalogue_;
  TimeAxis& timeAxis_;
  Playback& playback_;
  bool& chartHeld_;
  const std::atomic<bool>& graphicsMode_;
  const GraphicsScreen& graphicsScreen_;
  platform::Ui& ui_;
  platform::Clock& clock_;

  bool panesBeingCreated_ = false;
  int32_t clientWidth_ = 0;  // client size of the last size change
  int32_t clientHeight_ = 0;
  ChartLayout layout_;
  int32_t fontHeight_ = 0;
  int32_t lastFontHeight_ = 0;
  std::optional<platform::FontSpec> axisFont_;
  std::optional<platform::FontSpec> legendFont_;
  ScrollBarModel hBar_;
  ScrollBarModel vBar_;

  int32_t nextIndex_ = 0;
  int32_t nextX_ = 0;
  int32_t firstIndex_ = 0;
  int32_t shownCount_ = 0;
  int32_t hiddenCount_ = 0;
  int32_t hScroll_ = 0;
  int32_t vScroll_ = 0;
  bool dragging_ = false;
  bool cursorActive_ = false;
  int32_t cursorIndex_ = 0;
  int32_t lastScaledPosition_ = 0;
  std::vector<GraphScale> scales_;
  bool cursorsShown_ = false;
  CursorPair cursors_;
  int selectedGraph_ = -1;
  int32_t timeStep_ = 60;
  std::optional<LocalTime> lastLabel_;  // the time of the last clock label drawn
  platform::Rect printRect_{0, 0, 1000, 1000};
};

}  // namespace vq
