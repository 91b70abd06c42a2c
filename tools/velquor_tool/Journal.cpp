/*
 * Compares the file identity of stdout and stderr with the one named in the environment and picks
 * the line prefix from the result.
 */
#include "tools/velquor_tool/Journal.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdlib>

namespace vq::tool {
namespace {

bool isJournalStream(int fd) {
  const char* named = std::getenv("JOURNAL_STREAM");
  if (named == nullptr) return false;
  uintmax_t device = 0, inode = 0;
  // Both numbers must parse: "8:1234" means device 8, inode 1234.
  if (std::sscanf(named, "%" SCNuMAX ":%" SCNuMAX, &device, &inode) != 2) return false;
  struct stat st {};
  return ::fstat(fd, &st) == 0 && static_cast<uintmax_t>(st.st_dev) == device &&
         static_cast<uintmax_t>(st.st_ino) == inode;
}

}  // namespace

const char* journalPrefix(std::FILE* stream, Priority priority) {
  // Both answers are fixed at the first call, so a later redirection goes unnoticed.
  static const bool out = isJournalStream(1);
  static const bool err = isJournalStream(2);
  if (!(stream == stdout ? out : stream == stderr && err)) return "";
  switch (priority) {
    case Priority::Error:
      return "<3>";
    case Priority::Warning:
      return "<4>";
    case Priority::Notice:
      return "<5>";
    case Priority::Info:
      break;
  }
  return "<6>";
}

}  // namespace vq::tool
