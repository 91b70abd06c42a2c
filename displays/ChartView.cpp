/*
 * Connects the chart's state with window events, messages and the printer. A size change picks the
 * fonts and then, through relayout, the geometry, axis scales and scroll ranges that later drawing
 * relies on. viewUpdate turns each message into a drawing step, a status text or a box, and its
 * ViewAction tells the caller whether a redraw is due. Printing runs the screen's drawing code
 * under a scaled mapping. The slot helpers at the end give the drawing code its circular view of
 * the sample ring.
 */
#include "displays/ChartView.h"

#include "displays/DateTimeText.h"
#include "displays/NewestSlot.h"
#include "platform/Overloaded.h"

namespace vq {
namespace {

constexpr const char* kCaption = "Velquor";

}  // namespace

ChartView::ChartView(const ChartViewLinks& links)
    : tables_(links.tables),
      ring_(links.tables.ring),
      settings_(links.settings),
      catalogue_(links.catalogue),
      timeAxis_(links.timeAxis),
      playback_(links.playback),
      chartHeld_(links.chartHeld),
      graphicsMode_(links.graphicsMode),
      graphicsScreen_(links.graphicsScreen),
      ui_(links.ui),
      clock_(links.clock) {
  // The flag lives outside the view, so it is reset here; left set, it would make drawSample skip
  // new columns.
  chartHeld_ = false;
  tables_.chartViewExists = true;
}

ChartView::~ChartView() { tables_.chartViewExists = false; }

ViewAction ChartView::onSize(int32_t cx, int32_t cy, platform::Canvas& canvas) {
  clientWidth_ = cx;
  clientHeight_ = cy;
  fontHeight_ = chartFontHeight(cx, cy);
  // lastFontHeight_ starts at 0 and chartFontHeight returns at least 8, so the first size change
  // always sets both fonts.
  if (fontHeight_ != lastFontHeight_) {
    axisFont_ = platform::FontSpec{fontHeight_, 400};
    legendFont_ = platform::FontSpec{fontHeight_, 700};
    lastFontHeight_ = fontHeight_;
  }
  if (panesBeingCreated_) return {};
  relayout(cx, cy, canvas, true);
  return {1, true};
}

void ChartView::relayout(int32_t cx, int32_t cy, platform::Canvas& canvas, bool sizeChange) {
  // The font must be selected before axisFontMetrics measures, as margins and line heights follow
  // from the result.
  if (axisFont_) canvas.selectFont(*axisFont_);
  layout_ = layOutChart(cx, cy, axisFontMetrics(canvas), settings_.zoomFactor,
                        settings_.traceBackPercent);
  // This is the full client width, margins included; horizontalScroll and print read it back from
  // the settings.
  settings_.chartPaneWidth = cx;
  settings_.plotHeight = layout_.plotHeight;
  if (axesShown()) {
    layOutAxes(canvas);
  } else {
    scales_.clear();
  }
  hBar_.setRange(ring_.capacity(), cx);
  // The size change leaves the last pixel row out of the range; the redraw does not.
  vBar_.setRange(sizeChange ? layout_.zoomedHeight - 1 : layout_.zoomedHeight, cy);
}

void ChartView::print(platform::Canvas& canvas, const platform::Rect& page) {
  printRect_ = page;
  // The whole client height, so that the clock labels and the legend line below the plot are on
  // the page too.
  platform::Mapping mapping;
  // One scale serves both axes, so proportions hold: a client of 800 by 600 on a page of 2000 by
  // 3000 grows 2.5 times and covers 2000 by 1500.
  mapping.mode = platform::MapMode::Isotropic;
  mapping.windowExtent = {settings_.chartPaneWidth, clientHeight_};
  mapping.viewportExtent = {page.right, page.bottom};
  mapping.viewportOrigin = {0, 0};
  canvas.setMapping(mapping);
  if (graphicsMode_.load()) {
    drawScreenImage(canvas, true);
  } else {
    drawChart(canvas, true);
  }
}

ViewAction ChartView::viewUpdate(const platform::Message& update, platform::Canvas& canvas,
                                 bool mainFrameMinimised) {
  // Errors and status texts are dropped here too. Missed samples are caught up later, when
  // drawSample finds nextIndex_ behind the newest slot and asks for a redraw.
  if (mainFrameMinimised) return {};
  using namespace platform::msg;
  const auto handle = platform::Overloaded{
      [&](const NewSample&) {
        showDateTime();
        return drawSample(canvas);
      },
      [&](const OutputError& m) {
        // The acquisition names the port whose poll could not be written.
        if (m.text.empty()) {
          errorBox(Row::OutputError);
        } else {
          ui_.setStatusText(0, m.text);
          ui_.messageBox(m.text, kCaption, platform::Buttons::Ok);
        }
        return ViewAction{};
      },
      [&](const InputError&) {
        errorBox(Row::InputError);
        return ViewAction{};
      },
      [&](const WriteError&) {
        errorBox(Row::WriteError);
        return ViewAction{};
      },
      [&](const RateMarker&) { return markerColumn(canvas); },
      [&](const StatusText& m) {
        ui_.setStatusText(0, m.text);
        return ViewAction{};
      },
      [&](const StatusBox& m) {
        ui_.setStatusText(0, m.text);
        ui_.messageBox(m.text, kCaption, platform::Buttons::Ok);
        return ViewAction{};
      },
      [&](const Redraw&) {
        // The ring may hold other entries at the same position (every full playback page ends
        // where the last one did): the redraw scales them anew.
        lastScaledPosition_ = -1;
        showDateTime();
        return ViewAction{1, true};
      },
      [](const auto&) { return ViewAction{}; },
  };
  // The visitor picks the handler by message type; a type without its own handler falls to the
  // generic lambda and does nothing.
  return std::visit(handle, update);
}

void ChartView::showDateTime() {
  char text[kDateTimeTextSize];
  formatDateTime(text, sizeof text, clock_.toLocal(clock_.now().seconds), catalogue_.language());
  ui_.setStatusText(3, text);
}

void ChartView::errorBox(Row row) {
  const std::string text = catalogue_.text(row);
  ui_.setStatusText(0, text);
  ui_.messageBox(text, kCaption, platform::Buttons::Ok);
}

int32_t ChartView::wrap(int32_t slot) const {
  // Corrects by one capacity at most, so callers may step past either end by less than a full
  // turn: with capacity 1000, 1003 becomes 3 and -2 becomes 998.
  const int32_t capacity = ring_.capacity();
  if (slot >= capacity) return slot - capacity;
  if (slot < 0) return slot + capacity;
  return slot;
}

int32_t ChartView::previousSlot(int32_t slot) const {
  // Before slot 0 comes the last slot even while the ring is still filling, so the result may hold
  // no entry; drawSample checks it with isEntry.
  return slot == 0 ? ring_.capacity() - 1 : slot - 1;
}

// The qualifier is needed: inside the class the member's name hides the free function.
int32_t ChartView::newestSlot() const { return vq::newestSlot(ring_); }

bool ChartView::isEntry(int32_t slot) const {
  // A filling ring holds its entries in slots 0 to count - 1; once full, every slot is an entry
  // and the argument's range is not checked.
  return ring_.count() >= ring_.capacity() || (slot >= 0 && slot < ring_.count());
}

}  // namespace vq
