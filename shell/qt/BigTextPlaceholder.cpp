/*
 * Paints the newest sample's values as lines of text, one per active graph, straight from the
 * shared sample ring. A message only counts the sample and asks for a repaint; paintEvent() then
 * reads the ring afresh, so several updates that arrive before a repaint end in one drawing of the
 * latest state. The widget is known to the queue from its constructor to its destructor.
 */
#include "shell/qt/BigTextPlaceholder.h"

#include <QFontMetrics>
#include <QPainter>

#include "core/Evaluation.h"
#include "core/FormatValue.h"
#include "core/GraphColours.h"

namespace vq {

BigTextPlaceholder::BigTextPlaceholder(AppContext& app, platform::MessageQueue& queue,
                                       QWidget* parent)
    : QWidget(parent), app_(app), queue_(queue) {
  // Qt does not erase the background under this attribute, so paintEvent() has to fill the whole
  // rectangle before it draws text.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(18);
  setFont(f);
  queue_.registerWindow(platform::WindowId::BigTextPane, this);
}

BigTextPlaceholder::~BigTextPlaceholder() {
  queue_.unregisterWindow(platform::WindowId::BigTextPane);
}

intptr_t BigTextPlaceholder::handleMessage(const platform::Message& message) {
  if (message.id != platform::UM_VIEW_UPDATE) return 0;
  if (message.wParam == viewupdate::NewSample) ++samplesShown_;
  if (message.wParam == viewupdate::NewSample || message.wParam == viewupdate::Redraw) update();
  return 1;
}

void BigTextPlaceholder::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const SampleRing& ring = app_.tables.ring;
  if (ring.count() < 2 || ring.capacity() <= 0) return;
  // The ring's position is one past the newest slot, so the step back wraps at 0: with a capacity
  // of 100, position 5 gives slot 4 and position 0 gives slot 99.
  const int32_t newest = ring.position() == 0 ? ring.capacity() - 1 : ring.position() - 1;
  const SampleRecord& sample = ring.slot(newest);
  if (sample.kind != entry::Sample) return;
  const int pitch = QFontMetrics(font()).height();
  int y = pitch;
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = app_.tables.graphs[g];
    // A skipped graph leaves y alone, so the lines below close up without a gap.
    if (graph.slotFree || !sample.graphValid[g]) continue;
    char text[kValueTextSize];
    const int n = formatValue(text, sizeof text, sample.graphValue[g], graph,
                              app_.catalogue.language());
    const std::optional<Rgb> colour = graphColour(graph.colour);
    painter.setPen(colour ? QColor(colour->red, colour->green, colour->blue) : QColor(Qt::black));
    painter.drawText(4, y, QStringLiteral("Akt : ") + QString::fromLatin1(text, n));
    y += pitch;
  }
}

}  // namespace vq
