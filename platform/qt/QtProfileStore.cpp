#include "platform/qt/QtProfileStore.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace vq::platform {

namespace {

QString fromBytes(const std::string& s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string toBytes(const QString& s) {
  const QByteArray bytes = s.toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString keyOf(const std::string& section, const std::string& name) {
  return fromBytes(section) + QLatin1Char('/') + fromBytes(name);
}

}  // namespace

QtProfileStore::QtProfileStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Orbanel"), QStringLiteral("orbanel"))) {
}

QtProfileStore::QtProfileStore(const std::string& iniPath)
    : settings_(std::make_unique<QSettings>(fromBytes(iniPath), QSettings::IniFormat)) {}

QtProfileStore::~QtProfileStore() = default;

std::string QtProfileStore::read(const std::string& section, const std::string& name,
                                 const std::string& fallback) {
  const QVariant v = settings_->value(keyOf(section, name));
  if (!v.isValid()) return fallback;
  // A hand-edited unquoted value with commas reads as a list.
  if (v.typeId() == QMetaType::QStringList) return toBytes(v.toStringList().join(QLatin1Char(',')));
  return toBytes(v.toString());
}

bool QtProfileStore::write(const std::string& section, const std::string& name,
                           const std::string& value) {
  settings_->setValue(keyOf(section, name), fromBytes(value));
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

std::string QtProfileStore::fileName() const { return toBytes(settings_->fileName()); }

}  // namespace vq::platform
