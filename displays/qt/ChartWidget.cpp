/*
 * Hosts the chart view between a drawing surface and two scroll bars. Mouse, keyboard, bar and bus
 * events become calls on the view, many of which return a ViewAction; the surface applies it, and
 * syncBars copies the view's scroll models back into the bars. The models lead and the bars
 * follow, so a code path that may change the view's range or position has to end in syncBars.
 */
#include "displays/qt/ChartWidget.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

namespace vq {

// Takes paint and input events for the plot and passes them to the owner's view; other mouse
// buttons and keys go to the base class.
class ChartWidget::Surface final : public ViewSurface {
 public:
  Surface(ChartWidget& owner) : ViewSurface(&owner), owner_(owner) {
    setFocusPolicy(Qt::ClickFocus);  // the cursor keys
  }

 protected:
  void fullRedraw(platform::Canvas& canvas) override { owner_.view_.draw(canvas); }
  void redrawn() override { owner_.syncBars(); }
  void resized(int width, int height) override { owner_.resized(width, height); }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return ViewSurface::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    ViewAction action;
    // The view is given a canvas during the click, so the call runs inside drawOver; its action is
    // applied once that drawing is over.
    drawOver([&](platform::Canvas& canvas) {
      action = owner_.view_.click({at.x(), at.y()}, canvas, shift);
    });
    apply(action);
    owner_.cursorsMoved(action);
  }
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    // Without shown cursors the arrow keys go to the base class like other keys. Shift moves
    // cursor B, otherwise A moves, by one step.
    if ((key != Qt::Key_Left && key != Qt::Key_Right) || !owner_.view_.cursorsShown())
      return ViewSurface::keyPressEvent(event);
    const Cursor which = (event->modifiers() & Qt::ShiftModifier) ? Cursor::B : Cursor::A;
    const ViewAction action = owner_.view_.moveCursor(which, key == Qt::Key_Right ? +1 : -1);
    apply(action);
    owner_.cursorsMoved(action);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return ViewSurface::mouseDoubleClickEvent(event);
    owner_.view_.doubleClick();
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    runMenu(owner_.view_.contextMenu(), event->globalPos(),
            [this](int id) { return owner_.menuCommand(id); });
  }

 private:
  ChartWidget& owner_;
};

ChartWidget::ChartWidget(const ChartViewLinks& links, QWidget* parent)
    : QWidget(parent),
      view_(links),
      surface_(new Surface(*this)),
      hBar_(new QScrollBar(Qt::Horizontal, this)),
      vBar_(new QScrollBar(Qt::Vertical, this)) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(surface_, 0, 0);
  layout->addWidget(vBar_, 0, 1);
  layout->addWidget(hBar_, 1, 0);
  vBar_->hide();
  for (QScrollBar* bar : {hBar_, vBar_}) {
    const Qt::Orientation orientation = bar->orientation();
    QObject::connect(bar, &QScrollBar::actionTriggered, this,
                     [this, orientation](int action) { scrollAction(orientation, action); });
    // During a drag scrollAction sends just ThumbTrack; the release supplies the final position
    // and the EndScroll that closes the scroll.
    QObject::connect(bar, &QScrollBar::sliderReleased, this, [this, bar, orientation] {
      scroll(orientation, ScrollCode::ThumbPosition, bar->sliderPosition());
      scroll(orientation, ScrollCode::EndScroll, 0);
    });
  }
  // Evaluated at each call, so a later change of the top-level window is followed.
  minimised_ = [this] { return window()->isMinimized(); };
}

ChartWidget::~ChartWidget() = default;

ViewSurface& ChartWidget::surface() { return *surface_; }

void ChartWidget::setMenuRunner(MenuRunner runner) { surface_->setMenuRunner(std::move(runner)); }

intptr_t ChartWidget::handleMessage(const platform::Message& message) {
  // Scale requests such as the X-Y view's end here, without the drawing pass below.
  if (std::holds_alternative<platform::msg::Autoscale>(message)) return view_.autoScale();
  if (!platform::isViewUpdate(message)) return 0;
  ViewAction action;
  const bool minimised = minimised_ && minimised_();
  surface_->drawOver(
      [&](platform::Canvas& canvas) { action = view_.viewUpdate(message, canvas, minimised); });
  surface_->apply(action);
  syncBars();
  return action.result;
}

void ChartWidget::cursorsMoved(const ViewAction& action) {
  // An action that asks for no redraw, or leaves the cursors hidden, is not reported.
  if (action.invalidate && view_.cursorsShown() && cursorMoved_) cursorMoved_();
}

void ChartWidget::activate() { surface_->apply(view_.onActivate()); }

void ChartWidget::invalidate() { surface_->invalidate(); }

void ChartWidget::scrollToTop() {
  // The zoom may have changed: its range and bar now, not in the next paint, where showing the
  // bar would change the layout while the plot is being painted.
  resized(surface_->width(), surface_->height());
  scroll(Qt::Vertical, ScrollCode::ToStart, 0);
  scroll(Qt::Vertical, ScrollCode::EndScroll, 0);
}

void ChartWidget::printPage(platform::Canvas& canvas, const platform::Rect& page) {
  view_.print(canvas, page);
  surface_->invalidate();
  syncBars();
}

PagePainter ChartWidget::pagePainter() {
  // The painter keeps a pointer to this widget, so it must not be called after the widget is gone.
  return [this](platform::Canvas& canvas, const platform::Rect& page) { printPage(canvas, page); };
}

void ChartWidget::resized(int width, int height) {
  ViewAction action;
  // The canvas only measures the axis font here.
  surface_->drawOver(
      [&](platform::Canvas& canvas) { action = view_.onSize(width, height, canvas); });
  surface_->apply(action);
  syncBars();
}

ViewAction ChartWidget::menuCommand(int id) {
  const ViewAction action = view_.command(id);
  // Result 0 marks a command the view did not take; the caller still gets that 0 when the fallback
  // has run.
  if (action.result == 0 && fallback_) fallback_(id);
  return action;
}

void ChartWidget::scrollAction(Qt::Orientation orientation, int action) {
  QScrollBar* bar = orientation == Qt::Horizontal ? hBar_ : vBar_;
  // Qt emits actionTriggered after moving the slider position and before copying it to the value,
  // so the position written by syncBars during this call is the one that stays.
  const int32_t thumb = bar->sliderPosition();
  ScrollCode code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      code = ScrollCode::LineForward;
      break;
    case QAbstractSlider::SliderSingleStepSub:
      code = ScrollCode::LineBack;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      code = ScrollCode::PageForward;
      break;
    case QAbstractSlider::SliderPageStepSub:
      code = ScrollCode::PageBack;
      break;
    case QAbstractSlider::SliderToMinimum:
      code = ScrollCode::ToStart;
      break;
    case QAbstractSlider::SliderToMaximum:
      code = ScrollCode::ToEnd;
      break;
    case QAbstractSlider::SliderMove:
      if (bar->isSliderDown()) {
        scroll(orientation, ScrollCode::ThumbTrack, thumb);
        return;
      }
      // A wheel or key move: a whole scroll action at once.
      code = ScrollCode::ThumbPosition;
      break;
    default:
      return;
  }
  scroll(orientation, code, thumb);
  scroll(orientation, ScrollCode::EndScroll, 0);
}

void ChartWidget::scroll(Qt::Orientation orientation, ScrollCode code, int32_t thumb) {
  const ViewAction action = orientation == Qt::Horizontal ? view_.horizontalScroll(code, thumb)
                                                          : view_.verticalScroll(code, thumb);
  surface_->apply(action);
  syncBars();
}

void ChartWidget::syncBars() {
  const auto mirror = [](QScrollBar& bar, const ScrollBarModel& model) {
    // Signals are blocked so that mirroring does not report itself as a change. The range is set
    // before the value, because Qt limits a value to the current range.
    const QSignalBlocker block(bar);
    bar.setRange(0, model.maxPosition());
    bar.setPageStep(std::max<int32_t>(1, model.page()));
    bar.setSingleStep(model.lineStep());
    bar.setValue(model.position());
  };
  mirror(*hBar_, view_.horizontalBar());
  mirror(*vBar_, view_.verticalBar());
  const bool tall = view_.verticalBar().maxPosition() > 0;
  // isVisibleTo also gives the bar's own state while the window is not yet shown. Once bar and
  // model agree the function returns here, which ends the round of resize and syncBars that
  // setVisible starts.
  if (vBar_->isVisibleTo(this) == tall) return;
  // The timer is tied to this widget, so the delayed call is dropped if the widget is destroyed
  // first.
  if (surface_->painting()) {
    // Showing or hiding the bar resizes the surface: after the paint, as the models then stand.
    QTimer::singleShot(0, this, [this] { syncBars(); });
    return;
  }
  vBar_->setVisible(tall);
}

}  // namespace vq
