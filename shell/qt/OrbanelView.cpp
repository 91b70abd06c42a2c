#include "shell/qt/OrbanelView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

#include "acquisition/MeterAssignment.h"
#include "core/Evaluation.h"
#include "core/GraphDefinition.h"
#include "displays/DateTimeText.h"
#include "shell/CommandIds.h"
#include "shell/LanguageDialog.h"
#include "shell/Settings.h"
#include "shell/StatusTexts.h"

namespace vq {

namespace {

constexpr const char* kCaption = "Velquor";

}  // namespace

COrbanelView::COrbanelView(Links links, QWidget* parent) : QWidget(parent), links_(links) {
  setAutoFillBackground(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  links_.app.tables.chartViewExists = true;
  links_.app.chartHeld = false;
  links_.queue.registerWindow(platform::WindowId::ChartView, this);
}

COrbanelView::~COrbanelView() {
  links_.queue.unregisterWindow(platform::WindowId::ChartView);
  links_.app.tables.chartViewExists = false;
}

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
    case cmd::About: return true;
    default: return false;
  }
}

bool COrbanelView::onCommand(int id) {
  AppContext& app = links_.app;
  const GraphCommandContext graphs{app.tables, app.catalogue, app.ui, app.bus, links_.dialogs,
                                   app.state.measurementRunning.load()};
  switch (id) {
    case cmd::GraphNew: graphNew(graphs); return true;
    case cmd::GraphChange: graphChange(graphs); return true;
    case cmd::GraphDelete: graphDelete(graphs); return true;
    case cmd::ComMeter:
      comMeter({app.tables, app.catalogue, links_.dialogs, app.bus, &app.portPaths});
      return true;
    case cmd::Options: links_.dialogs.options(); return true;
    case cmd::Language: languageCommand(); return true;
    case cmd::Print: links_.dialogs.print(); return true;
    case cmd::Preview: links_.dialogs.preview(); return true;
    case cmd::About: links_.dialogs.about(); return true;
    default: return false;
  }
}

void COrbanelView::languageCommand() {
  AppContext& app = links_.app;
  const std::optional<Language> chosen =
      links_.languageDialog.run(app.settings.currentLanguage, app.catalogue);
  if (chosen) {
    applyChosenLanguage(*chosen, app.settings, app.catalogue);
    if (links_.setMenuLanguage) links_.setMenuLanguage(*chosen);
    const auto texts = languageSwitchStatusTexts(app.catalogue, app.settings.updateRateMs);
    for (int pane = 0; pane < kStatusPaneCount; ++pane) app.ui.setStatusText(pane, texts[pane]);
  }
  redraw();
}

intptr_t COrbanelView::handleMessage(const platform::Message& message) {
  if (message.id != platform::UM_VIEW_UPDATE) return 0;
  // A minimised frame draws nothing; the next redraw after restoring shows everything.
  if (window()->isMinimized()) return 0;
  onViewUpdate(message);
  return 1;
}

void COrbanelView::onViewUpdate(const platform::Message& message) {
  AppContext& app = links_.app;
  switch (message.wParam) {
    case viewupdate::NewSample:
      showDateTime();
      ++samplesDrawn_;
      update();
      break;
    case viewupdate::OutputError: report(40); break;
    case viewupdate::InputError: report(41); break;
    case viewupdate::WriteError: report(42); break;
    case viewupdate::RateMarker:
      if (!app.chartHeld) update();
      break;
    case viewupdate::StatusText: app.ui.setStatusText(0, message.text); break;
    case viewupdate::StatusBox: {
      // Copied before the box runs: the box lets further messages through.
      const std::string text = message.text;
      app.ui.setStatusText(0, text);
      app.ui.messageBox(text, kCaption, platform::Buttons::Ok);
      break;
    }
    case viewupdate::Redraw:
      showDateTime();
      redraw();
      break;
    default: app.ui.setStatusText(0, app.catalogue.text(50)); break;
  }
}

void COrbanelView::report(int row) {
  const std::string text = links_.app.catalogue.text(row);
  links_.app.ui.setStatusText(0, text);
  links_.app.ui.messageBox(text, kCaption, platform::Buttons::Ok);
}

void COrbanelView::showDateTime() {
  AppContext& app = links_.app;
  char text[kDateTimeTextSize];
  formatDateTime(text, sizeof text, app.clock.toLocal(app.clock.now().seconds),
                 app.catalogue.language());
  app.ui.setStatusText(3, text);
}

void COrbanelView::redraw() {
  ++redraws_;
  update();
}

void COrbanelView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
}

void COrbanelView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (creating_) return;
  // The pane width sets the splitter at the next start; the plot leaves two text lines below it.
  AppSettings& s = links_.app.settings;
  s.chartPaneWidth = event->size().width();
  s.plotHeight = event->size().height() - 2 * QFontMetrics(font()).height();
}

void COrbanelView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  redraw();
}

}  // namespace vq
