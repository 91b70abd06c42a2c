/*
 * Joins the chart widget to the frame, the message bus and the menu. Messages pass through
 * handleMessage() to the chart, while menu commands enter by onCommand(), which calls the graph
 * and meter functions or the dialogs object. Commands the chart declines go out through the
 * routeCommand link. The view itself keeps only its links and two counters.
 */
#include "shell/qt/OrbanelView.h"

#include <QApplication>
#include <QVBoxLayout>

#include "acquisition/MeterAssignment.h"
#include "core/Evaluation.h"
#include "core/GraphDefinition.h"
#include "displays/WindowId.h"
#include "shell/CommandIds.h"
#include "shell/LanguageDialog.h"
#include "shell/Settings.h"
#include "shell/StatusTexts.h"

namespace vq {

namespace {

// The values are matched by position, so their order must follow what ChartViewLinks expects.
ChartViewLinks chartLinks(AppContext& app) {
  return {app.tables,    app.settings,           app.catalogue,      app.timeAxis, app.playback,
          app.chartHeld, app.state.graphicsMode, app.graphicsScreen, app.ui,       app.clock};
}

}  // namespace

// chart_ is built from links_.app, not from the moved-from parameter. This works because links_ is
// declared before chart_ in the class and so is initialised first.
COrbanelView::COrbanelView(Links links, QWidget* parent)
    : QWidget(parent),
      links_(std::move(links)),
      chart_(new ChartWidget(chartLinks(links_.app), this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(chart_);
  setFocusPolicy(Qt::StrongFocus);
  // Becoming the active view (the focus moving into the pane) redraws the chart completely.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    // Only a change from outside to inside counts: focus moving between the view and its own
    // children redraws nothing. A null old widget, as when no widget had the focus, counts as
    // outside.
    const bool inside = now && (now == this || isAncestorOf(now));
    const bool wasInside = old && (old == this || isAncestorOf(old));
    if (inside && !wasInside) chart_->activate();
  });
  chart_->setCommandFallback([this](int id) {
    if (links_.routeCommand) links_.routeCommand(id);
  });
  // Registered last, because handleMessage() needs chart_.
  links_.queue.registerWindow(WindowId::ChartView, this);
}

// Runs before the QWidget base deletes the chart, so the registration ends while chart_ is still
// valid.
COrbanelView::~COrbanelView() { links_.queue.unregisterWindow(WindowId::ChartView); }

// Repeats the case labels of onCommand(); a command added to one must be added to the other.
bool COrbanelView::handles(int id) {
  switch (id) {
    case cmd::GraphNew:
    case cmd::GraphChange:
    case cmd::GraphDelete:
    case cmd::ComMeter:
    case cmd::Options:
    case cmd::Language:
    case cmd::Print:
    case cmd::Preview:
    case cmd::About:
      return true;
    default:
      return false;
  }
}

bool COrbanelView::onCommand(int id) {
  AppContext& app = links_.app;
  // The running flag is read once per call, so a command works with the state at its start.
  const GraphCommandContext graphs{app.tables, app.catalogue,  app.ui,
                                   app.events, links_.dialogs, app.state.measurementRunning.load()};
  switch (id) {
    case cmd::GraphNew:
      graphNew(graphs);
      return true;
    case cmd::GraphChange:
      graphChange(graphs);
      return true;
    case cmd::GraphDelete:
      graphDelete(graphs);
      return true;
    case cmd::ComMeter:
      comMeter({app.tables, app.catalogue, links_.dialogs, app.events, &app.portPaths});
      return true;
    case cmd::Options:
      links_.dialogs.options();
      return true;
    case cmd::Language:
      languageCommand();
      return true;
    case cmd::Print:
      links_.dialogs.print();
      return true;
    case cmd::Preview:
      links_.dialogs.preview();
      return true;
    case cmd::About:
      links_.dialogs.about();
      return true;
    default:
      return false;
  }
}

void COrbanelView::languageCommand() {
  AppContext& app = links_.app;
  const std::optional<Language> chosen =
      links_.languageDialog.run(app.settings.currentLanguage, app.catalogue);
  if (chosen) {
    applyChosenLanguage(*chosen, app.settings, app.catalogue);
    if (links_.setMenuLanguage) links_.setMenuLanguage(*chosen);
    // Fetched after applyChosenLanguage(), so that the texts come from the catalogue as the switch
    // left it.
    const auto texts = languageSwitchStatusTexts(app.catalogue, app.settings.updateRateMs);
    for (int pane = 0; pane < kStatusPaneCount; ++pane) app.ui.setStatusText(pane, texts[pane]);
  }
  // Reached on cancel too, so the chart is redrawn whether or not a language was chosen.
  redraw();
}

intptr_t COrbanelView::handleMessage(const platform::Message& message) {
  // Affects the counter only: a sample arriving while the window is minimised is still passed to
  // the chart.
  if (std::holds_alternative<platform::msg::NewSample>(message) && !window()->isMinimized()) {
    ++samplesDrawn_;
  }
  return chart_->handleMessage(message);
}

void COrbanelView::redraw() {
  ++redraws_;
  chart_->invalidate();
}

void COrbanelView::scrollToTop() { chart_->scrollToTop(); }

}  // namespace vq
