/*
 * Picks the start-up notice from the state of the profile file and from whether loading ended in a
 * first start. The garbled test runs before the switch on the state, because a file that was read
 * without giving settings has the same state as a good one.
 */
#include "shell/ProfileNotice.h"

#include "platform/SystemError.h"

namespace vq {

// The state alone cannot tell: Read together with a first start means the file opened but its
// settings were unusable.
bool profileIsGarbled(const platform::ProfileFileStatus& status, bool firstStart) {
  return status.state == platform::ProfileFile::Garbled ||
         (status.state == platform::ProfileFile::Read && firstStart);
}

// The pane is narrow (its tool tip has the whole text): each text says first what happened.
std::string profileNotice(const std::string& path, const platform::ProfileFileStatus& status,
                          bool firstStart, Language lang) {
  // A language other than German gets the English text.
  const bool german = lang == Language::German;
  using platform::ProfileFile;
  // The shared middle of the texts about a file that was not used; it brings its own full stop and
  // ends in "; ", ready for the closing clause.
  const std::string started = german ? ". Start mit den Werten eines ersten Starts; "
                                     : ". Started with first-start settings; ";
  if (profileIsGarbled(status, firstStart)) {
    const std::string copy = path + kGarbledCopySuffix;
    return german ? "Einstellungen verstümmelt, nicht gelesen: " + path + started +
                        "am Ende werden sie neu gespeichert, die alte Datei bleibt als " + copy +
                        " erhalten."
                  : "Settings garbled, not read: " + path + started +
                        "at the end they are saved anew, the old file is kept as " + copy + ".";
  }
  switch (status.state) {
    // Read arrives here only without a first start, so there is nothing to report; Garbled was
    // answered above.
    case ProfileFile::Read:
    case ProfileFile::Garbled:
      return {};
    case ProfileFile::Missing:
      return german
                 ? "Noch keine gespeicherten Einstellungen: erster Start; sie werden am Ende in " +
                       path + " gespeichert."
                 : "No saved settings yet: first start; they are saved at the end in " + path + ".";
    case ProfileFile::NotRegular:
      // The brackets are needed: + binds tighter than ?:, so without them the rest of the text
      // would join the English branch alone.
      return (german ? "Einstellungen nicht gelesen: " : "Settings not read: ") +
             platform::notRegularFileText(status.kind, lang) + ": " + path + started +
             (german ? "dort wird nichts gespeichert." : "nothing is saved there.");
    case ProfileFile::Unreadable: {
      const std::string reason = platform::errnoText(status.error);
      return (german ? "Einstellungen nicht gelesen: " : "Settings not read: ") + reason + ": " +
             path + started +
             (german ? "die Datei bleibt unverändert." : "the file is left as it is.");
    }
  }
  return {};
}

}  // namespace vq
