/*
 * Decoding tries strict UTF-8 first and falls back to one character per byte.
 */
#include "platform/qt/QtUiText.h"

#include <QByteArray>
#include <QStringDecoder>

namespace vq::platform {

QString fromUiText(const std::string& text) {
  const QByteArray bytes =
      QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
  // Stateless makes a sequence cut off at the end an error, so it falls back too.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = utf8.decode(bytes);
  if (!utf8.hasError()) return decoded;
  return QString::fromLatin1(bytes);
}

std::string toUiText(const QString& text) { return text.toStdString(); }

}  // namespace vq::platform
