#pragma once
// The big-text pane beside the chart: for every active graph its current value
// ("Akt : "), the largest ("Max : ") and smallest ("Min : ") seen since the program started, each
// optionally with its time, and as many earlier values as fit. The layout and drawing on a
// Canvas; the Qt widget (shell/qt/BigTextPane) forwards sizes, repaints and the view updates and
// keeps the backing image the drawing goes into.
//
// Ownership and threads: one pane for the whole life of the main frame, on the user-interface
// thread only. The sources it reads (tables, settings, catalogue, clock, playback state) outlive
// it. Max and min collect from the first sample to program end; nothing resets them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppSettings.h"
#include "core/Catalogue.h"
#include "core/Tables.h"
#include "displays/ViewAction.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/MessageBus.h"
#include "shell/BigTextSources.h"

namespace vq {

// "hh:mm:ss" of the sample time in local time.
std::string timeText(platform::Clock& clock, const SampleTime& time);

class BigTextView {
 public:
  struct Extreme {
    float value = 0.0f;
    SampleTime time;
    bool valid = false;
  };

  explicit BigTextView(BigTextSources sources) : src_(std::move(sources)) {}

  // A size change: fits the font and takes its metrics. The caller then redraws completely.
  ViewAction resize(platform::Canvas& canvas, int32_t width, int32_t height);
  // The repaint of a cleared surface.
  void paint(platform::Canvas& canvas);
  // A view update: a new sample goes into max and min and is drawn over what is shown; a redraw
  // request fits the font anew and asks for a complete redraw; the others do nothing.
  ViewAction viewUpdate(platform::Canvas& canvas, const platform::Message& update);

  int32_t fontHeight() const { return fontHeight_; }
  int32_t linePitch() const { return linePitch_; }
  int32_t lineCount() const { return lineCount_; }
  int32_t columnCount() const { return columnCount_; }
  int32_t linesPerGraph() const { return linesPerGraph_; }
  const Extreme& maxRow(int slot) const { return maxRow_[slot]; }
  const Extreme& minRow(int slot) const { return minRow_[slot]; }

 private:
  void drawGraphs(platform::Canvas& canvas, bool update);
  void drawLine(platform::Canvas& canvas, std::string_view label, float value,
                const SampleTime& time, int slot, std::string_view tail);
  void takeExtremes();
  // For every active graph, each label with the widest value text the graph can show.
  std::vector<std::string> widestLines() const;

  BigTextSources src_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t fontHeight_ = 7;
  int32_t linePitch_ = 1;
  int32_t lineCount_ = 0;
  int32_t columnCount_ = 0;
  int32_t linesPerGraph_ = 1;
  int32_t line_ = 0;           // the line counter of one drawing
  uint8_t laidOutGraphs_ = 0;  // the active graph slots (a bit each) the layout was made for
  std::array<Extreme, kGraphCount> maxRow_{};
  std::array<Extreme, kGraphCount> minRow_{};
};

}  // namespace vq
