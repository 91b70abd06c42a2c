/*
 * Settles which decimal separator a recording is read with and reports trouble on stderr.
 * fileNumberLanguage opens the file just to look at its numbers and closes it again on return;
 * openRecording opens it anew for the real reading, and reportMixedSeparators has its say
 * afterwards. The functions share no state, so the path is passed to each of them.
 */
#include "tools/velquor_tool/FileNumberLanguage.h"

#include <cstdio>

#include "core/Catalogue.h"
#include "core/RecordingReader.h"
#include "platform/FileSystem.h"

namespace vq::tool {
namespace {

std::string mismatchWarning(const std::string& path, Language given, const std::string& option) {
  if (given == Language::German) {
    return "velquor-tool: " + path + " hat Zahlen mit Dezimalpunkt (englisch), wird aber mit " +
           option + " de gelesen: die Werte werden am Punkt abgeschnitten. Ohne " + option +
           " gilt das Trennzeichen der Datei.";
  }
  return "velquor-tool: " + path + " has numbers with a decimal comma (German) but is read with " +
         option + " en: the values are cut at the comma. Without " + option +
         " the file's own separator is used.";
}

}  // namespace

Language fileNumberLanguage(const std::string& path, std::optional<Language> given,
                            const char* option) {
  // Stays empty when the file cannot be opened, which leads to the English default or to the
  // option's language without a warning.
  std::optional<Language> shown;
  platform::OpenResult opened = platform::posixSharedReadingFileSystem().openForReading(path);
  if (opened.file) {
    RecordingReader reader;
    // The reader gets a plain pointer; `opened` keeps the ownership and outlives it.
    reader.attach(opened.file.get());
    shown = detectNumberLanguage(reader);
  }
  if (!given) return shown.value_or(Language::English);
  // The option wins even against what the file shows; the mismatch only adds the warning.
  if (shown && *shown != *given)
    std::fprintf(stderr, "%s\n", mismatchWarning(path, *given, option).c_str());
  return *given;
}

void reportMixedSeparators(const std::string& path, Language numbers, int64_t cut, Language lang) {
  if (cut <= 0) return;
  // `numbers` picks the separators named, `lang` the language of the sentence: German numbers with
  // cut = 3 and English text give "read with the comma, 3 numbers with a point".
  const bool comma = numbers == Language::German;
  const std::string n = std::to_string(cut);
  if (lang == Language::German) {
    std::fprintf(stderr,
                 "velquor-tool: %s hat Zahlen mit beiden Dezimaltrennzeichen; gelesen mit dem %s, "
                 "%s Zahlen mit %s wurden dort abgeschnitten.\n",
                 path.c_str(), comma ? "Komma" : "Punkt", n.c_str(), comma ? "Punkt" : "Komma");
  } else {
    std::fprintf(stderr,
                 "velquor-tool: %s has numbers with both decimal separators; read with the %s, "
                 "%s numbers with a %s were cut there.\n",
                 path.c_str(), comma ? "comma" : "point", n.c_str(), comma ? "point" : "comma");
  }
}

std::unique_ptr<platform::File> openRecording(const std::string& path, Language lang) {
  platform::OpenResult opened = platform::posixSharedReadingFileSystem().openForReading(path);
  // The move is needed because the file is a member of `opened`, and returning a member does not
  // move it by itself.
  if (opened.file) return std::move(opened.file);
  const std::string reason = platform::fileErrorText(opened.error, lang);
  if (opened.error.code == platform::ErrorCode::NotRegularFile) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
  } else {
    std::fprintf(stderr, "%s: %s\n", Catalogue::text(lang, Row::NoFileOrInUse), reason.c_str());
  }
  return nullptr;
}

}  // namespace vq::tool
