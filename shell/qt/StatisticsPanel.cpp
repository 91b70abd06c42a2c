/*
 * Shows the statistics table as fixed-pitch text in a dock and keeps it current. board_ gathers
 * its figures as an observer of the session, whether the panel is visible or not. refresh() puts
 * the result of tableText() into the text field; the timer, the scope box, Reset and a language
 * change all lead there. tableText() turns the scope box's index into the board's scope and slot
 * range, so the order of the box's items matters.
 */
#include "shell/qt/StatisticsPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Playback.h"

namespace vq {

namespace {

constexpr int kRefreshMs = 500;

}  // namespace

StatisticsPanel::StatisticsPanel(AppContext& app, MeasurementSession& session, SlotRange shownSlots,
                                 SlotRange cursorSlots, QWidget* parent)
    : QDockWidget(parent),
      app_(app),
      session_(session),
      shownSlots_(std::move(shownSlots)),
      cursorSlots_(std::move(cursorSlots)) {
  // Qt's main window finds a dock by its object name when it saves and restores the layout, so the
  // name stays the same in both languages.
  setObjectName(QStringLiteral("statisticsPanel"));
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  auto* row = new QHBoxLayout;
  scope_ = new QComboBox(body);
  reset_ = new QPushButton(body);
  copy_ = new QPushButton(body);
  row->addWidget(scope_, 1);
  row->addWidget(reset_);
  row->addWidget(copy_);
  layout->addLayout(row);
  text_ = new QPlainTextEdit(body);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(text_);
  setWidget(body);
  // Fills the scope box and refreshes, so it needs all the widgets made; the signals are connected
  // only afterwards.
  setLanguage(app_.settings.currentLanguage);

  connect(scope_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
  connect(reset_, &QPushButton::clicked, this, [this] {
    board_.reset();
    refresh();
  });
  connect(copy_, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(QString::fromStdString(tableText())); });
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, [this] {
    if (isVisible()) refresh();
  });
  refresh_.start();
  session_.addObserver(board_);
}

// The session refers to board_, a member, and must let go of it before it is destroyed.
StatisticsPanel::~StatisticsPanel() { session_.removeObserver(board_); }

void StatisticsPanel::setLanguage(Language language) {
  const bool german = language == Language::German;
  setWindowTitle(german ? QStringLiteral("Statistik") : QStringLiteral("Statistics"));
  const int index = scope_->currentIndex();
  // clear() and the first addItem() change the index and would refresh with a half-filled box.
  // With the signals blocked, the choice is put back quietly and one refresh() follows at the end.
  // On the first call the index is -1 and becomes 0.
  scope_->blockSignals(true);
  scope_->clear();
  scope_->addItem(german ? QStringLiteral("seit Start oder Restart")
                         : QStringLiteral("since Start or Restart"));
  scope_->addItem(german ? QStringLiteral("im Diagramm gezeigt")
                         : QStringLiteral("shown in the chart"));
  scope_->addItem(german ? QStringLiteral("zwischen den Cursorn")
                         : QStringLiteral("between the cursors"));
  scope_->setCurrentIndex(index < 0 ? 0 : index);
  scope_->blockSignals(false);
  reset_->setText(german ? QStringLiteral("Zurücksetzen") : QStringLiteral("Reset"));
  copy_->setText(german ? QStringLiteral("Kopieren") : QStringLiteral("Copy"));
  refresh();
}

std::string StatisticsPanel::tableText() {
  const bool cursors = scope_->currentIndex() == 2;
  // Index 2 takes the cursors' range. Index 0 takes the chart's range as well, which counts when
  // playback turns the run scope into Shown.
  const auto [first, end] = cursors ? cursorSlots_() : shownSlots_();
  // A played-back screen has no run: its figures are those of what the chart shows.
  const bool run = scope_->currentIndex() == 0 && !app_.playback.active();
  return board_.table(run ? StatisticsBoard::Scope::Run : StatisticsBoard::Scope::Shown,
                      app_.tables, first, end, app_.settings.currentLanguage);
}

void StatisticsPanel::refresh() {
  const QString text = QString::fromStdString(tableText());
  // Setting the text again would lose the reader's selection and scroll position, so an unchanged
  // table is left alone.
  if (text != text_->toPlainText()) text_->setPlainText(text);
}

}  // namespace vq
