// The number helpers sit in every evaluation (an M line per sample, value texts per view) and in
// the playback reader (a field scan per number).

#include <benchmark/benchmark.h>

#include "platform/NumberFormat.h"

namespace {

using vq::Language;
using vq::platform::formatText;
using vq::platform::scanText;

void BM_FormatSampleLine(benchmark::State& state) {
  char line[128];
  double value = -12.345;
  for (auto _ : state) {
    const int n = formatText(line, sizeof line, Language::German,
                             "M 03/05/99 08:15:02 %3d %1d %8.4e %4s %1d %8.4e %4s\n", 45, 1, value,
                             "mV", 2, value * 3, "A");
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(line);
    value += 1e-3;
  }
}
BENCHMARK(BM_FormatSampleLine);

void BM_FormatValueText(benchmark::State& state) {
  char text[32];
  double value = 1.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(formatText(text, sizeof text, Language::German, "%7.3f", value));
    value += 1e-3;
  }
}
BENCHMARK(BM_FormatValueText);

void BM_ScanCorrections(benchmark::State& state) {
  const char* tail = "1,0000e+000 -5,0000e-001  2,5000e-003";
  float a, b, c;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scanText(tail, Language::German, "%12e %12e %12e", &a, &b, &c));
    benchmark::DoNotOptimize(a + b + c);
  }
}
BENCHMARK(BM_ScanCorrections);

}  // namespace
