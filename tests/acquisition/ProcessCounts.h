#pragma once
// What this process holds right now, from /proc: its threads and its open descriptors. For tests
// that must leave neither behind. Any thread.

#include <dirent.h>

#include <string>

namespace vq::acqtest {

// Entries of a /proc/self folder, without "." and "..".
inline int procEntries(const char* folder) {
  DIR* dir = opendir(folder);
  if (dir == nullptr) return -1;
  int n = 0;
  while (const dirent* e = readdir(dir))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
  closedir(dir);
  return n;
}

inline int threadCount() { return procEntries("/proc/self/task"); }
// Counted while the folder itself is open: the same offset in every count.
inline int descriptorCount() { return procEntries("/proc/self/fd"); }

}  // namespace vq::acqtest
