/*
 * Edits MQTT settings in a form and refuses OK while they cannot work. The constructor fills the
 * widgets from the settings handed in, settings() reads them back into a new value, and accept()
 * passes that value through mqttSettingsError() before the dialog may close. The caller's settings
 * are never changed here; it fetches settings() and password() itself after an accepted run. The
 * check takes plain settings, so it also serves callers that have no dialog open.
 */
#include "shell/qt/MqttDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "mqtt/MqttPayload.h"
#include "mqtt/MqttUrl.h"

namespace vq {

namespace {

// Both language tables fill this by position and every field has the same type, so a new or moved
// field must change in the same place in both; a swapped pair would still compile.
struct Texts {
  const char* enabled;
  const char* broker;
  const char* prefix;
  const char* station;
  const char* stationHint;
  const char* qos;
  const char* caFile;
  const char* password;
  const char* passwordHint;
  const char* keep;
  // The texts for a bad broker, prefix and station end in a colon and a space because the reason
  // is appended directly to them.
  const char* badBroker;
  const char* badPrefix;
  const char* badStation;
  const char* caWithoutTls;
  const char* noBroker;
};

constexpr Texts kGerman{"Messwerte an einen MQTT-Broker senden",
                        "Broker (mqtt://[Benutzer@]Host[:Port]):",
                        "Themen-Präfix:",
                        "Station:",
                        "leer: der Rechnername",
                        "QoS:",
                        "CA-Datei (mqtts://):",
                        "Passwort:",
                        "leer: beim Start fragen",
                        "Passwort speichern (nur für diesen Benutzer lesbar)",
                        "Die Broker-Adresse ist ungültig: ",
                        "Das Themen-Präfix ist ungültig: ",
                        "Der Stationsname ist ungültig: ",
                        "Eine CA-Datei gehört zu einer mqtts://-Adresse.",
                        "Bitte einen Broker angeben."};
constexpr Texts kEnglish{"Publish the readings to an MQTT broker",
                         "Broker (mqtt://[user@]host[:port]):",
                         "Topic prefix:",
                         "Station:",
                         "empty: the host name",
                         "QoS:",
                         "CA file (mqtts://):",
                         "Password:",
                         "empty: ask at Start",
                         "Keep the password (readable by this user only)",
                         "The broker address is not valid: ",
                         "The topic prefix is not valid: ",
                         "The station name is not valid: ",
                         "A CA file goes with an mqtts:// address.",
                         "Please give a broker."};

// Any language other than German gets the English texts.
const Texts& textsOf(Language language) {
  return language == Language::German ? kGerman : kEnglish;
}

QString q(const std::string& text) { return QString::fromStdString(text); }
QString q(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// Reports only the first problem found, in the order broker, prefix, station, CA file. Settings
// that are switched off pass whatever they hold, so an incomplete entry can be stored as long as
// publishing is disabled.
std::string mqttSettingsError(const MqttSettings& s, Language language) {
  const Texts& t = textsOf(language);
  if (!s.enabled) return {};
  if (s.broker.empty()) return t.noBroker;
  std::string why;
  // The parsed address is kept beyond this check because the CA file rule below needs its tls
  // flag.
  const std::optional<mqtt::MqttUrl> url = mqtt::parseMqttUrl(s.broker, why);
  if (!url) return t.badBroker + why;
  if (const std::string w = mqtt::topicPartError(s.prefix, false); !w.empty())
    return t.badPrefix + w;
  // An empty station is allowed: the host name takes its place when a measurement starts.
  if (!s.station.empty())
    if (const std::string w = mqtt::topicPartError(s.station, true); !w.empty())
      return t.badStation + w;
  if (!s.caFile.empty() && !url->tls) return t.caWithoutTls;
  return {};
}

MqttDialog::MqttDialog(const MqttSettings& s, bool passwordKept, Language language, QWidget* parent)
    : QDialog(parent), language_(language) {
  setObjectName(QStringLiteral("mqttDialog"));
  setWindowTitle(QStringLiteral("Velquor"));
  const Texts& t = textsOf(language);
  auto* layout = new QVBoxLayout(this);
  enabled_ = new QCheckBox(q(t.enabled), this);
  enabled_->setObjectName(QStringLiteral("enabled"));
  enabled_->setChecked(s.enabled);
  layout->addWidget(enabled_);

  auto* form = new QFormLayout;
  // Makes a named line edit at least 36 letters "x" wide in its own font, so with an "x" of 7
  // pixels the minimum is 252 pixels.
  auto field = [&](const char* name, const std::string& value) {
    auto* edit = new QLineEdit(q(value), this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 36);
    return edit;
  };
  broker_ = field("broker", s.broker);
  prefix_ = field("prefix", s.prefix);
  station_ = field("station", s.station);
  station_->setPlaceholderText(q(t.stationHint));
  qos_ = new QComboBox(this);
  qos_->setObjectName(QStringLiteral("qos"));
  qos_->addItems({QStringLiteral("0"), QStringLiteral("1")});
  // The index equals the QoS as the list holds just 0 and 1. Any stored value other than 0 is
  // shown as 1, so a 2 would become 1 once the dialog is accepted.
  qos_->setCurrentIndex(s.qos == 0 ? 0 : 1);
  caFile_ = field("caFile", s.caFile);
  // Starts empty even when a password is kept, so that password() returns only what was typed in
  // this run of the dialog.
  password_ = field("password", {});
  password_->setEchoMode(QLineEdit::Password);
  // The dots are placeholder text, not content: they show that a password is kept, yet password()
  // still returns an empty string and the kept one stays.
  password_->setPlaceholderText(passwordKept ? QStringLiteral("••••••") : q(t.passwordHint));
  keep_ = new QCheckBox(q(t.keep), this);
  keep_->setObjectName(QStringLiteral("keepPassword"));
  keep_->setChecked(s.keepPassword);
  form->addRow(q(t.broker), broker_);
  form->addRow(q(t.prefix), prefix_);
  form->addRow(q(t.station), station_);
  form->addRow(q(t.qos), qos_);
  form->addRow(q(t.caFile), caFile_);
  form->addRow(q(t.password), password_);
  form->addRow(QString(), keep_);
  layout->addLayout(form);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
  if (language == Language::German)
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  connect(buttons, &QDialogButtonBox::accepted, this, &MqttDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

MqttSettings MqttDialog::settings() const {
  MqttSettings s;
  s.enabled = enabled_->isChecked();
  s.broker = broker_->text().trimmed().toStdString();
  s.prefix = prefix_->text().trimmed().toStdString();
  // A cleared prefix falls back to the default of MqttSettings, so emptying the field restores
  // that default instead of storing an empty prefix.
  if (s.prefix.empty()) s.prefix = MqttSettings{}.prefix;
  s.station = station_->text().trimmed().toStdString();
  s.qos = qos_->currentIndex() == 0 ? 0 : 1;
  s.caFile = caFile_->text().trimmed().toStdString();
  s.keepPassword = keep_->isChecked();
  return s;
}

// Not trimmed, unlike the other text fields, because blanks at either end can belong to a
// password.
std::string MqttDialog::password() const { return password_->text().toStdString(); }

// On an error the base accept() is not reached, so the dialog stays open with everything typed
// still in place.
void MqttDialog::accept() {
  const std::string error = mqttSettingsError(settings(), language_);
  if (!error.empty()) {
    QMessageBox::warning(this, QStringLiteral("Velquor"), q(error));
    return;
  }
  QDialog::accept();
}

}  // namespace vq
