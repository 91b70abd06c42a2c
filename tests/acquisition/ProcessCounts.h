#pragma once
// What this process holds right now, from /proc: its threads and its open descriptors. For tests
// that must leave neither behind. Any thread.

#include <dirent.h>

#include <chrono>
#include <string>
#include <thread>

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
// A thread that has been joined leaves /proc a moment later: the count once it has come down to
// `expected`, or after two seconds the count then (a thread still running never leaves).
inline int threadCountSettled(int expected) {
  int n = threadCount();
  for (int i = 0; i < 2000 && n != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    n = threadCount();
  }
  return n;
}
// The count once threads joined before have left: the same in two looks 20 ms apart.
inline int steadyThreadCount() {
  int n = threadCount();
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int again = threadCount();
    if (again == n) break;
    n = again;
  }
  return n;
}
// Counted while the folder itself is open: the same offset in every count.
inline int descriptorCount() { return procEntries("/proc/self/fd"); }

}  // namespace vq::acqtest
