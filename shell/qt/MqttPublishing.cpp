/*
 * Holds a broker link for the time a measurement runs, together with the settings and password the
 * link is built from. configure() hands the dialog's result to apply(), which stores it; a link
 * already running keeps its old values, since only measurementStarted() copies settings into a
 * link. Where a start fails, a note goes to the status pane and no link remains.
 */
#include "shell/qt/MqttPublishing.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMetaObject>

#include "shell/qt/MqttDialog.h"

namespace vq {

namespace {

// How long Stop lets the last messages go out while the broker is there.
constexpr std::chrono::milliseconds kStopDrain{500};

}  // namespace

MqttPublishing::MqttPublishing(AppContext& app, MeasurementSession& session, QWidget* window,
                               std::string passwordFile)
    : app_(app),
      session_(session),
      window_(window),
      passwordFile_(std::move(passwordFile)),
      settings_(loadMqttSettings(app.profile)) {}

// Ends a link that still runs, which takes it off the session's observers before it is destroyed.
MqttPublishing::~MqttPublishing() { measurementStopped(); }

void MqttPublishing::configure() {
  const Language language = app_.settings.currentLanguage;
  const bool kept = !passwordFile_.empty() && readKeptPassword(passwordFile_).has_value();
  MqttDialog dialog(settings_, kept, language, window_);
  if (dialog.exec() != QDialog::Accepted) return;
  apply(dialog.settings(), dialog.password());
}

void MqttPublishing::apply(const MqttSettings& settings, const std::string& typed) {
  settings_ = settings;
  saveMqttSettings(app_.profile, settings_);
  // Also set when the password goes to the file, so the next Start uses the newly typed one first.
  // An empty entry leaves the earlier password in place.
  if (!typed.empty()) runPassword_ = typed;
  if (passwordFile_.empty()) return;
  if (!settings_.keepPassword) {
    forgetPassword(passwordFile_);
    return;
  }
  std::string error;
  if (!typed.empty() && !keepPassword(passwordFile_, typed, error))
    note("MQTT: " + passwordFile_ + ": " + error);
}

// Tries the password of this program run, then the kept file, then a prompt that blocks until
// answered. A cancelled or empty prompt is not remembered, so the next Start asks again.
std::optional<std::string> MqttPublishing::passwordFor(const std::string& user) {
  if (runPassword_) return runPassword_;
  if (settings_.keepPassword && !passwordFile_.empty())
    if (std::optional<std::string> kept = readKeptPassword(passwordFile_)) return kept;
  const bool german = app_.settings.currentLanguage == Language::German;
  bool ok = false;
  const QString text = QInputDialog::getText(
      window_, QStringLiteral("Velquor"),
      (german ? QStringLiteral("MQTT-Passwort für %1:") : QStringLiteral("MQTT password for %1:"))
          .arg(QString::fromStdString(user)),
      QLineEdit::Password, QString(), &ok);
  if (!ok || text.isEmpty()) return std::nullopt;
  runPassword_ = text.toStdString();
  return runPassword_;
}

void MqttPublishing::measurementStarted() {
  if (link_ || !settings_.enabled) return;
  const Language language = app_.settings.currentLanguage;
  // Checked again here because settings loaded from the profile have not passed through the
  // dialog. It also ensures that the parse below yields a value to dereference.
  if (const std::string error = mqttSettingsError(settings_, language); !error.empty()) {
    note("MQTT: " + error);
    return;
  }
  std::string error;
  mqtt::MqttLinkSettings link;
  link.url = *mqtt::parseMqttUrl(settings_.broker, error);
  if (!link.url.user.empty()) {
    std::optional<std::string> password = passwordFor(link.url.user);
    if (!password) {
      note(language == Language::German ? "MQTT: kein Passwort, es wird nicht gesendet"
                                        : "MQTT: no password, nothing is published");
      return;
    }
    link.password = *password;
  }
  // The station is the configured name, else the host's, else the fixed "velquor", so it is never
  // empty.
  link.station = settings_.station.empty() ? mqtt::hostStation(error) : settings_.station;
  if (link.station.empty()) link.station = "velquor";
  link.prefix = settings_.prefix;
  link.qos = settings_.qos;
  link.caFile = settings_.caFile;
  link_ = mqtt::MqttLink::start(
      link, language,
      // From the client's threads: the note is shown on the user-interface thread.
      [this](const std::string& text, bool) {
        // The text is captured by copy since the call runs later, after the reference has gone.
        // With mailbox_ as context, Qt drops calls still queued when it is destroyed.
        QMetaObject::invokeMethod(
            &mailbox_, [this, text] { note(text); }, Qt::QueuedConnection);
      },
      error);
  if (!link_) {
    note("MQTT: " + error);
    return;
  }
  link_->setIdentities([this] { return session_.acquisition().identities(); });
  session_.addObserver(*link_);
  // The Start's series marker went into the ring before the link was there to hear it: the
  // run's first series is 1, as velquor-tool log publishes it.
  link_->onSeriesMarker(app_.tables, app_.settings.updateRateMs);
  link_->onMeasurementChanged(app_.tables, true, app_.settings.updateRateMs);
}

// The order matters: the link leaves the observers first, then gets the final "not running" state,
// then has kStopDrain to send it before it is destroyed. Without a link this does nothing, so
// repeated calls are harmless.
void MqttPublishing::measurementStopped() {
  if (!link_) return;
  session_.removeObserver(*link_);
  link_->onMeasurementChanged(app_.tables, false, app_.settings.updateRateMs);
  link_->stopped(kStopDrain);
  link_.reset();
}

void MqttPublishing::note(const std::string& text) { app_.ui.setStatusText(0, text); }

}  // namespace vq
