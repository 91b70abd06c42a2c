#include "platform/qt/QtProfileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace vq::platform {

namespace {

QString fromBytes(const std::string& s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string toBytes(const QString& s) {
  const QByteArray bytes = s.toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// File names are bytes in the system's encoding, not Latin-1 text.
QString pathOf(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

QString keyOf(const std::string& section, const std::string& name) {
  return fromBytes(section) + QLatin1Char('/') + fromBytes(name);
}

// Where QSettings keeps the per-user INI file of organisation "Orbanel", application "orbanel".
// Worked out here because a QSettings made for it would read the file before it can be looked at.
std::string perUserPath() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QFile::encodeName(folder + QStringLiteral("/Orbanel/orbanel.ini")).toStdString();
}

// A path that is a FIFO, a device or a folder now (it may have become one since the start).
bool isThereButNotAFile(const std::string& path) {
  const FileKind kind = fileKindOf(path);
  return kind != FileKind::Missing && kind != FileKind::Regular;
}

}  // namespace

QtProfileStore::QtProfileStore() : QtProfileStore(perUserPath()) {}

QtProfileStore::QtProfileStore(const std::string& iniPath) : path_(iniPath) {
  int error = 0;
  const FileKind kind = fileKindOf(path_, &error);
  if (kind == FileKind::Missing && error != 0) {
    status_ = {ProfileFile::Unreadable, kind, error};  // e.g. a folder on the way is closed
    return;
  }
  if (kind != FileKind::Missing) {
    const RegularFileOpen opened = openRegularFile(path_, O_RDONLY);
    if (opened.refusedForKind()) {
      status_ = {ProfileFile::NotRegular, opened.error.kind, 0};
      return;
    }
    if (opened.fd < 0) {
      status_ = {ProfileFile::Unreadable, kind, opened.error.number};
      return;
    }
    struct stat st {};
    const bool known = ::fstat(opened.fd, &st) == 0;
    ::close(opened.fd);
    if (known) mode_ = st.st_mode & 07777;
    if (known && st.st_size == 0) status_.state = ProfileFile::Missing;
  } else {
    status_.state = ProfileFile::Missing;
  }
  settings_ = std::make_unique<QSettings>(pathOf(path_), QSettings::IniFormat);
  if (settings_->status() == QSettings::FormatError) {
    status_.state = ProfileFile::Garbled;
    garbledOnDisk_ = true;
  }
}

QtProfileStore::~QtProfileStore() = default;

std::string QtProfileStore::read(const std::string& section, const std::string& name,
                                 const std::string& fallback) {
  if (!settings_) return fallback;
  const QVariant v = settings_->value(keyOf(section, name));
  if (!v.isValid()) return fallback;
  // A hand-edited unquoted value with commas reads as a list.
  if (v.typeId() == QMetaType::QStringList) return toBytes(v.toStringList().join(QLatin1Char(',')));
  return toBytes(v.toString());
}

bool QtProfileStore::write(const std::string& section, const std::string& name,
                           const std::string& value) {
  // QSettings would rename its new file over whatever the path is now, a device included.
  if (!settings_ || isThereButNotAFile(path_)) return false;
  keepCopy();
  if (garbledOnDisk_) return rewriteGarbled(section, name, value);
  settings_->setValue(keyOf(section, name), fromBytes(value));
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

void QtProfileStore::keepCopy() {
  if (copyPath_.empty()) return;
  const std::string copy = std::exchange(copyPath_, std::string());
  // A second name for the file as it is: the write renames a new file over the old name, so the
  // old contents stay under the copy's name without being read or written again.
  ::unlink(copy.c_str());
  if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, copy.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    QFile::copy(pathOf(path_), pathOf(copy));  // a file system without hard links
  }
}

bool QtProfileStore::rewriteGarbled(const std::string& section, const std::string& name,
                                    const std::string& value) {
  char* real = ::realpath(path_.c_str(), nullptr);
  if (!real) return false;
  const std::string target = real;
  std::free(real);
  std::string temporary = target.substr(0, target.rfind('/') + 1) + ".velquor-profile-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  ::close(fd);
  bool ok;
  {
    QSettings fresh(pathOf(temporary), QSettings::IniFormat);
    for (const QString& key : settings_->allKeys()) fresh.setValue(key, settings_->value(key));
    fresh.setValue(keyOf(section, name), fromBytes(value));
    fresh.sync();
    ok = fresh.status() == QSettings::NoError;
  }
  ok = ok && ::chmod(temporary.c_str(), mode_) == 0 && !isThereButNotAFile(target) &&
       ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  garbledOnDisk_ = false;
  settings_.reset();
  settings_ = std::make_unique<QSettings>(pathOf(path_), QSettings::IniFormat);
  return settings_->status() == QSettings::NoError;
}

}  // namespace vq::platform
