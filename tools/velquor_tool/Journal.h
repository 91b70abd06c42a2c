#pragma once
// Priorities for the journal. Under systemd a line on a stream that goes to the journal may begin
// with a syslog level in angle brackets ("<3>" for an error), which journald takes as the line's
// priority and strips; elsewhere (a terminal, a pipe, a file) nothing is added, so the output is
// the same as ever. A stream goes to the journal when JOURNAL_STREAM names its device and inode.
//
// Threads: any (the answer is computed once per stream, before the threads start).

#include <cstdio>

namespace vq::tool {

enum class Priority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// "<3>" and so on where `stream` (stdout or stderr) is the journal's, "" otherwise.
const char* journalPrefix(std::FILE* stream, Priority priority);

}  // namespace vq::tool
