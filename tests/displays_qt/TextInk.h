#pragma once
// Whether a text that a view drew is all there in the window's picture: the text of a recorded
// TextOut is drawn alone with the real canvas, in the state it was drawn in, and each pixel of its
// ink is looked for in the picture. Ink off the picture is cut by the window's edge; ink that
// differs was wiped (by the opaque background of a later text, for instance).

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>

#include "platform/qt/QtCanvas.h"
#include "platform/testing/RecordingCanvas.h"

namespace vq::text_ink {

struct Ink {
  int pixels = 0;   // ink of the text drawn alone
  int outside = 0;  // of them, beyond the picture's edges
  int wiped = 0;    // of them, inside but not shown as drawn
};

// What QtCanvas measures, for a recording canvas that is to lay out as the real one does.
inline platform::Size realMetric(std::string_view text, const platform::FontSpec& font) {
  const QFontMetrics metrics(platform::QtCanvas::fontOf(font));
  return {metrics.horizontalAdvance(QString::fromLatin1(text.data(), qsizetype(text.size()))),
          metrics.height()};
}

inline bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

inline Ink inkOf(const QImage& shown, const platform::testing::CanvasCall& call) {
  using platform::QtCanvas;
  const platform::testing::CanvasState& state = call.state;
  const QFontMetrics metrics(QtCanvas::fontOf(state.font));
  const QString text = QString::fromLatin1(call.text.data(), qsizetype(call.text.size()));
  // The text's box on the device, with room for glyphs that reach a little beyond it.
  const QRectF logical(call.to.x, call.to.y, metrics.horizontalAdvance(text), metrics.height());
  const QRect box =
      QtCanvas::transformOf(state.mapping).mapRect(logical).toAlignedRect().adjusted(-8, -8, 8, 8);

  QImage alone(box.size(), QImage::Format_RGB32);
  const QColor background(state.background.r, state.background.g, state.background.b);
  alone.fill(background);
  {
    QPainter painter(&alone);
    painter.translate(-box.left(), -box.top());
    QtCanvas canvas(painter);
    canvas.setMapping(state.mapping);
    canvas.selectFont(state.font);
    canvas.setTextColour(state.textColour);
    canvas.setBackgroundColour(state.background);
    canvas.textOut(call.to.x, call.to.y, call.text);
  }
  Ink ink;
  for (int y = 0; y < alone.height(); ++y) {
    for (int x = 0; x < alone.width(); ++x) {
      const QRgb p = alone.pixel(x, y);
      if (p == background.rgb()) continue;
      ++ink.pixels;
      const QPoint at(x + box.left(), y + box.top());
      if (!shown.rect().contains(at)) {
        ++ink.outside;
      } else if (shown.pixel(at) != p) {
        ++ink.wiped;
      }
    }
  }
  return ink;
}

// Checks every text of the recorded drawing that has something to show (and that `which`
// picks, when given).
inline void expectAllTextsWhole(
    const QImage& shown, const platform::testing::RecordingCanvas& recorded,
    const std::function<bool(const platform::testing::CanvasCall&)>& which = {}) {
  int texts = 0;
  for (const platform::testing::CanvasCall& call : recorded.calls()) {
    if (call.op != platform::testing::CanvasOp::TextOut || isBlank(call.text)) continue;
    if (which && !which(call)) continue;
    ++texts;
    const Ink ink = inkOf(shown, call);
    EXPECT_GT(ink.pixels, 0) << '"' << call.text << '"';
    EXPECT_EQ(ink.outside, 0) << '"' << call.text << "\" at " << call.to.x << ',' << call.to.y;
    EXPECT_EQ(ink.wiped, 0) << '"' << call.text << "\" at " << call.to.x << ',' << call.to.y;
  }
  EXPECT_GT(texts, 0);
}

}  // namespace vq::text_ink
