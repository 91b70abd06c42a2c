/*
 * Lists the stations of an MQTT broker and returns the URL of the one picked. list() checks the
 * address and starts a subscriber, whose handlers write only to directory_ and trouble_ under
 * mutex_. A timer calls refresh(), which copies both under the same lock and fills the table and
 * the note, so widgets are touched only from the dialog's side. Each new listing first ends the
 * one before.
 */
#include "shell/qt/StationListDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "mqtt/MqttPayload.h"
#include "mqtt/MqttTexts.h"
#include "mqtt/MqttTopics.h"

namespace vq {
namespace {

constexpr int kRefreshMs = 500;

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

StationListDialog::StationListDialog(const std::string& url, std::string password,
                                     std::string caFile, Language language, QWidget* parent)
    : QDialog(parent),
      language_(language),
      password_(std::move(password)),
      caFile_(std::move(caFile)) {
  const bool de = language == Language::German;
  setWindowTitle(QStringLiteral("Velquor"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(de ? QStringLiteral("Broker und Präfix (mqtt://Host/Präfix):")
                               : QStringLiteral("Broker and prefix (mqtt://host/prefix):"),
                            this));
  url_ = new QLineEdit(fromUtf8(url), this);
  url_->setObjectName(QStringLiteral("brokerUrl"));
  row->addWidget(url_, 1);
  auto* listButton =
      new QPushButton(de ? QStringLiteral("Auflisten") : QStringLiteral("List"), this);
  // Otherwise Return in the address field could also press this button as the dialog's default and
  // run list() a second time.
  listButton->setAutoDefault(false);
  row->addWidget(listButton);
  layout->addLayout(row);
  table_ = new QTableWidget(0, 5, this);
  QStringList heads;
  for (const std::string& t : mqtt::stationColumnTitles(language)) heads << fromUtf8(t);
  table_->setHorizontalHeaderLabels(heads);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->hide();
  layout->addWidget(table_, 1);
  note_ = new QLabel(this);
  // The note shows error texts built elsewhere; with automatic detection Qt would render one that
  // looks like markup as rich text.
  note_->setTextFormat(Qt::PlainText);
  layout->addWidget(note_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  watch_ = buttons->addButton(de ? QStringLiteral("Beobachten") : QStringLiteral("Watch"),
                              QDialogButtonBox::AcceptRole);
  watch_->setObjectName(QStringLiteral("watchStation"));
  watch_->setEnabled(false);
  layout->addWidget(buttons);
  resize(720, 360);

  connect(listButton, &QPushButton::clicked, this, [this] { list(); });
  connect(url_, &QLineEdit::returnPressed, this, [this] { list(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(table_, &QTableWidget::itemSelectionChanged, this,
          [this] { watch_->setEnabled(!table_->selectedItems().isEmpty()); });
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
  refresh_.setInterval(kRefreshMs);
  connect(&refresh_, &QTimer::timeout, this, [this] { refresh(); });
  // Comes last because list() uses the field, the note, the table and the timer.
  if (!url.empty()) list();
}

// trouble_, directory_ and mutex_ are declared after subscriber_, so they would be destroyed
// before it. Ending the subscriber here keeps its handlers from using them after that.
StationListDialog::~StationListDialog() { stopListing(); }

void StationListDialog::stopListing() {
  refresh_.stop();
  if (subscriber_) subscriber_->stop();
  subscriber_.reset();
}

// A bad address returns before directory_, listedUrl_ and the table change, so the rows already
// shown still belong to listedUrl_. The old subscriber is stopped in that case too.
bool StationListDialog::list() {
  stopListing();
  const bool de = language_ == Language::German;
  std::string broker, prefix, error;
  const std::string text = url_->text().trimmed().toStdString();
  mqtt::splitBrokerPath(text, broker, prefix);
  if (prefix.empty()) prefix = mqtt::kDefaultPrefix;
  const std::optional<mqtt::MqttUrl> url = mqtt::parseMqttUrl(broker, error);
  // Here an empty text means the prefix is usable; the check is made only if the broker part could
  // be parsed.
  if (url) error = mqtt::topicPartError(prefix, false);
  if (!url || !error.empty()) {
    note_->setText((de ? QStringLiteral("Ungültige Adresse: ") : QStringLiteral("Not usable: ")) +
                   fromUtf8(error));
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Must exist before the subscriber starts, since the message handler uses directory_ without a
    // null check.
    directory_ = std::make_unique<mqtt::StationDirectory>(prefix);
    trouble_.clear();
  }
  listedUrl_ = broker + "/" + prefix;
  mqtt::MqttSubscriberConfig config;
  config.url = *url;
  config.password = password_;
  if (url->tls) config.caFile = caFile_;
  // "+" matches exactly one topic level, here the station's name. Prefix "lab" gives
  // "lab/+/status", "lab/+/meta", "lab/+/port/+" and "lab/+/graph/+".
  for (const char* what : {"status", "meta", "port/+", "graph/+"})
    config.filters.push_back(prefix + "/+/" + what);
  subscriber_ = std::make_unique<mqtt::MqttSubscriber>(config);
  subscriber_->setMessageHandler([this](std::string_view topic, std::string_view payload) {
    std::lock_guard<std::mutex> lock(mutex_);
    directory_->onMessage(topic, payload);
  });
  const std::string endpoint = url->endpoint();
  // The endpoint is captured by value because the handler outlives this call. Events other than
  // the three problem kinds clear the text, so the note empties at the next refresh.
  subscriber_->setEventHandler([this, endpoint](const mqtt::MqttEvent& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (e.kind == mqtt::MqttEvent::Refused)
      trouble_ = mqtt::watchRefusedText(language_, endpoint, e.code);
    else if (e.kind == mqtt::MqttEvent::Lost || e.kind == mqtt::MqttEvent::Unreachable)
      trouble_ =
          mqtt::watchRetryText(language_, endpoint, e.detail, e.kind == mqtt::MqttEvent::Lost);
    else
      trouble_.clear();
  });
  if (!subscriber_->start(error)) {
    note_->setText(fromUtf8(error));
    subscriber_.reset();
    return false;
  }
  // Drops the rows of the former listing; the table stays empty until the first timer tick, 500 ms
  // later.
  table_->setRowCount(0);
  refresh_.start();
  return true;
}

std::vector<std::vector<std::string>> StationListDialog::rows() const {
  std::vector<std::vector<std::string>> out;
  // Held while the texts are built, so the caller gets a copy from one moment. Before the first
  // listing the result is empty.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!directory_) return out;
  for (const mqtt::StationInfo& s : directory_->stations())
    out.push_back(mqtt::stationRowTexts(s, language_));
  return out;
}

void StationListDialog::refresh() {
  const std::vector<std::vector<std::string>> shown = rows();
  std::string trouble;
  {
    // A second, separate lock: rows() takes the same non-recursive mutex, so holding it across
    // that call would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    trouble = trouble_;
  }
  note_->setText(fromUtf8(trouble));
  const int selected = table_->currentRow();
  // Read before the loop below overwrites the cells, as the selection has to follow the station's
  // name and not its row.
  const QString selectedName =
      selected >= 0 && table_->item(selected, 0) ? table_->item(selected, 0)->text() : QString();
  table_->setRowCount(static_cast<int>(shown.size()));
  for (int r = 0; r < static_cast<int>(shown.size()); ++r) {
    for (int c = 0; c < static_cast<int>(shown[r].size()) && c < 5; ++c) {
      QTableWidgetItem* item = table_->item(r, c);
      // Existing items are reused and only get new text, so a refresh does not replace the
      // selected cells.
      if (item == nullptr) table_->setItem(r, c, item = new QTableWidgetItem);
      item->setText(fromUtf8(shown[r][c]));
    }
    // If "B" was selected in row 1 and a new station pushes it to row 2, row 2 is selected. A name
    // still in its old row needs nothing.
    if (!selectedName.isEmpty() && table_->item(r, 0)->text() == selectedName && r != selected)
      table_->selectRow(r);
  }
}

std::string StationListDialog::chosenUrl() const {
  const int r = table_->currentRow();
  // No current row, as in an empty table, gives an empty string.
  if (r < 0 || table_->item(r, 0) == nullptr) return {};
  return listedUrl_ + "/" + table_->item(r, 0)->text().toStdString();
}

}  // namespace vq
