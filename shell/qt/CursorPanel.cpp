/*
 * Shows the cursor table as read-only text, built anew from the sample tables and the chart's
 * cursors on each refresh. A refresh follows a call from the chart's cursor listener, a timer
 * tick, a change of language or the panel being shown. In the other direction, the panel's
 * visibility switches the cursors in the chart on and off.
 */
#include "shell/qt/CursorPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "displays/ChartCursors.h"

namespace vq {

namespace {

// The table is read again on a timer because its contents can change while the cursors stay where
// they are.
constexpr int kRefreshMs = 500;

}  // namespace

CursorPanel::CursorPanel(AppContext& app, ChartWidget& chart, QWidget* parent)
    : QDockWidget(parent), app_(app), chart_(chart) {
  setObjectName(QStringLiteral("cursorPanel"));
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  text_ = new QPlainTextEdit(body);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(text_);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  copy_ = new QPushButton(body);
  row->addWidget(copy_);
  layout->addLayout(row);
  setWidget(body);
  // Comes after both controls exist, since it sets the button's caption and fills the text through
  // refresh().
  setLanguage(app_.settings.currentLanguage);

  connect(copy_, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(QString::fromStdString(tableText())); });
  // The chart takes and draws the cursors only while the table is shown.
  connect(this, &QDockWidget::visibilityChanged, this, [this](bool shown) {
    chart_.view().setCursorsShown(shown);
    chart_.invalidate();
    if (shown) refresh();
  });
  chart_.setCursorListener([this] { refresh(); });
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, [this] {
    // Ticks go on while the panel is hidden but then build no table; showing it refreshes at once,
    // without waiting for the next tick.
    if (isVisible()) refresh();
  });
  refresh_.start();
}

// The listener holds a pointer to this panel and the chart lives longer, so it must be removed
// before the panel is gone.
CursorPanel::~CursorPanel() { chart_.setCursorListener({}); }

void CursorPanel::setLanguage(Language language) {
  const bool german = language == Language::German;
  setWindowTitle(german ? QStringLiteral("Cursor") : QStringLiteral("Cursors"));
  copy_->setText(german ? QStringLiteral("Kopieren") : QStringLiteral("Copy"));
  refresh();
}

// Copy calls this as well, so the clipboard gets a table built at the click, which may be newer
// than the text on screen.
std::string CursorPanel::tableText() {
  return cursorTable(app_.tables, chart_.view().cursors(), app_.clock,
                     app_.settings.currentLanguage);
}

void CursorPanel::refresh() {
  const QString text = QString::fromStdString(tableText());
  // Setting the text drops the user's selection and scroll position, so an unchanged table is left
  // in place.
  if (text != text_->toPlainText()) text_->setPlainText(text);
}

}  // namespace vq
