// Loading one playback screen of 500,000 entries from a file of four-port M lines, against a plain
// read() of the same bytes. The load's memory is the ring and the reader's 2048-byte buffer,
// whatever the file's size.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Playback.h"
#include "core/Tables.h"
#include "displays/ViewRouter.h"
#include "platform/FileSystem.h"
#include "platform/NumberFormat.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/ScriptedUi.h"

namespace {

constexpr int32_t kEntries = 500000;

// A recording whose first screen of kEntries slots ends exactly at the end of the file: one U
// line, then M lines of four ports every 250 ms, after the C and K lines of four graphs.
struct BenchFile {
  BenchFile() {
    char name[] = "/tmp/velquor-bench-XXXXXX";
    const int fd = mkstemp(name);
    path = name;
    std::string text =
        "U 01/15/03 10:00:00   0   250\nC 1 1\nC 2 2\nC 3 3\nC 4 4\n"
        "K 1 1 256 256 0 0 0 0 0 0  1.0000e+000  1.0000e+000  1.0000e+000 V\n"
        "K 2 1 2 256 3 0 0 0 0 1  1.0000e+000  1.0000e+000  1.0000e+000 W\n"
        "K 3 3 4 256 4 0 3 0 0 2  2.0000e+000  1.0000e+000  1.0000e+000 O\n"
        "K 4 4 1 2 1 2 0 0 0 3  1.0000e+000  1.0000e+000  1.0000e+000 ?\n";
    char line[160];
    for (int32_t i = 1; i < kEntries; ++i) {
      const int64_t ms = int64_t{i} * 250;
      const int64_t s = 10 * 3600 + ms / 1000;
      int n = std::snprintf(line, sizeof line, "M %02d/%02d/03 %02d:%02d:%02d %3d", 1,
                            static_cast<int>(15 + s / 86400), static_cast<int>(s / 3600 % 24),
                            static_cast<int>(s / 60 % 60), static_cast<int>(s % 60),
                            static_cast<int>(ms % 1000));
      for (int p = 1; p <= 4; ++p) {
        n += vq::platform::formatText(line + n, sizeof line - n, vq::Language::English,
                                      " %1d %8.4e %4s", p, (i % 1000) * 0.0123 - p * 1.5, "V");
      }
      line[n++] = '\n';
      text.append(line, static_cast<std::size_t>(n));
      if (text.size() > (1 << 20)) {
        bytes += static_cast<int64_t>(::write(fd, text.data(), text.size()));
        text.clear();
      }
    }
    bytes += static_cast<int64_t>(::write(fd, text.data(), text.size()));
    ::close(fd);
  }
  ~BenchFile() { std::remove(path.c_str()); }

  std::string path;
  int64_t bytes = 0;
};

BenchFile& benchFile() {
  static BenchFile file;
  return file;
}

long maxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_PlaybackLoadScreen(benchmark::State& state) {
  BenchFile& file = benchFile();
  vq::Tables tables;
  tables.ring.allocate(kEntries);
  vq::Catalogue catalogue;
  vq::platform::testing::ScriptedUi ui;
  vq::platform::testing::RecordingBus bus;
  vq::ViewRouter views{bus};
  vq::platform::testing::ManualClock clock;
  std::atomic<bool> graphicsMode{false};
  vq::GraphicsScreen screen{};
  bool held = false;
  vq::TimeAxis axis;
  vq::Playback playback(tables, catalogue, ui, views, clock, vq::platform::posixFileSystem(),
                        vq::PlaybackLinks{graphicsMode, screen, held, axis});
  if (!playback.readStart(file.path) || tables.ring.count() != kEntries) {
    state.SkipWithError("the first screen did not load");
    return;
  }
  for (auto _ : state) {
    playback.readBefore();  // the first screen again, from offset 0
    playback.loadScreen();
    benchmark::DoNotOptimize(tables.ring.entry(kEntries - 1));
    bus.clear();
  }
  if (tables.ring.count() != kEntries) state.SkipWithError("short screen");
  state.SetBytesProcessed(state.iterations() * file.bytes);
  state.counters["file_MB"] = static_cast<double>(file.bytes) / 1e6;
  state.counters["maxrss_MB"] = static_cast<double>(maxRssKb()) / 1024.0;
}
// Wall time: the load reads on several threads, whose time the calling thread's clock misses.
BENCHMARK(BM_PlaybackLoadScreen)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same bytes through read(2) alone, in the reader's block size and in large blocks.
void BM_PlainRead(benchmark::State& state) {
  BenchFile& file = benchFile();
  std::vector<char> buffer(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const int fd = ::open(file.path.c_str(), O_RDONLY);
    int64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_PlainRead)->Arg(2048)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
