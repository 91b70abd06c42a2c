#pragma once
// Texts at the Qt edge: the program's texts are UTF-8 (the catalogue) or Windows-1252 bytes (unit
// texts, recorded and typed file contents). A text that is not valid UTF-8 is taken as 8-bit.
// Any thread.

#include <QString>
#include <string>

namespace vq::platform {

QString fromUiText(const std::string& text);
std::string toUiText(const QString& text);  // UTF-8

}  // namespace vq::platform
