#include "shell/ProfileNotice.h"

#include <cstring>

namespace vq {

bool profileIsGarbled(const platform::ProfileFileStatus& status, bool firstStart) {
  return status.state == platform::ProfileFile::Garbled ||
         (status.state == platform::ProfileFile::Read && firstStart);
}

std::string profileNotice(const std::string& path, const platform::ProfileFileStatus& status,
                          bool firstStart, Language lang) {
  const bool german = lang == Language::German;
  using platform::ProfileFile;
  if (profileIsGarbled(status, firstStart)) {
    const std::string copy = path + kGarbledCopySuffix;
    return german ? "Einstellungen " + path +
                        " sind verstümmelt. Start mit den Werten eines ersten Starts; am Ende "
                        "werden sie neu gespeichert, die alte Datei bleibt als " +
                        copy + " erhalten."
                  : "Settings " + path +
                        " are garbled. Started with first-start settings; at the end they are "
                        "saved anew, the old file is kept as " +
                        copy + ".";
  }
  switch (status.state) {
    case ProfileFile::Read:
    case ProfileFile::Garbled:
      return {};
    case ProfileFile::Missing:
      return german ? "Noch keine gespeicherten Einstellungen in " + path +
                          ": erster Start; sie werden am Ende dort gespeichert."
                    : "No saved settings in " + path +
                          " yet: first start; they are saved there at the end.";
    case ProfileFile::NotRegular:
      return german ? "Einstellungen " + path + ": " +
                          platform::notRegularFileText(status.kind, lang) +
                          ". Start mit den Werten eines ersten Starts; dort wird nichts "
                          "gespeichert."
                    : "Settings " + path + ": " + platform::notRegularFileText(status.kind, lang) +
                          ". Started with first-start settings; nothing is saved there.";
    case ProfileFile::Unreadable: {
      char buffer[256];
      const std::string reason = strerror_r(status.error, buffer, sizeof buffer);
      return german ? "Einstellungen " + path + " nicht lesbar (" + reason +
                          "). Start mit den Werten eines ersten Starts; die Datei bleibt "
                          "unverändert."
                    : "Settings " + path + " cannot be read (" + reason +
                          "). Started with first-start settings; the file is left as it is.";
    }
  }
  return {};
}

}  // namespace vq
