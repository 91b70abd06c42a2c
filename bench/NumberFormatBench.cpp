// The number helpers sit in every evaluation (an M line per sample, value texts per view) and in
// the playback reader (a field scan per number).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/SampleLineText.h"
#include "platform/NumberFormat.h"

namespace {

using vq::Language;
using vq::platform::formatText;
using vq::platform::scanText;

// Times one two-port line. The date, ports and units stay constant, so only the two numbers vary:
// -12.345 and -37.035 on the first pass.
void BM_FormatSampleLine(benchmark::State& state) {
  char line[128];
  double value = -12.345;
  for (auto _ : state) {
    const int n = formatText(line, sizeof line, Language::German,
                             "M 03/05/99 08:15:02 %3d %1d %8.4e %4s %1d %8.4e %4s\n", 45, 1, value,
                             "mV", 2, value * 3, "A");
    benchmark::DoNotOptimize(n);
    // Marks the buffer's text as used, so the compiler cannot drop the writes that fill it.
    benchmark::DoNotOptimize(line);
    // Each pass formats different digits (-12.345, then -12.344), so the time does not rest on one
    // number.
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
  // The commas are the decimal marks that go with Language::German in the scan below; the two must
  // change together.
  const char* tail = "1,0000e+000 -5,0000e-001  2,5000e-003";
  float a, b, c;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scanText(tail, Language::German, "%12e %12e %12e", &a, &b, &c));
    // Nothing sets a, b and c before the scan, so this sum relies on all three fields of the text
    // matching.
    benchmark::DoNotOptimize(a + b + c);
  }
}
BENCHMARK(BM_ScanCorrections);

}  // namespace

namespace {

// The recording's M line as the writer forms it, timed in the same iterations as an snprintf of
// the same line under the C locale (the floor); ratio = ours / snprintf.
void BM_SampleLine(benchmark::State& state) {
  vq::Readings readings{};
  const char* units[] = {"mV", "V", "KOHM", "A"};
  for (int p = 0; p < vq::kPortCount; ++p) {
    readings[p].valid = true;
    // The ports get the exponents -4, -3, -2 and -1, so one mantissa gives four different
    // magnitudes.
    readings[p].exponent = -4 + p;
    std::memcpy(readings[p].unitText, units[p], std::strlen(units[p]));
  }
  const vq::LocalTime local{2026, 12, 18, 14, 43, 56, 5};
  char line[vq::kSampleLineRoom];
  char floor[vq::kSampleLineRoom];
  double ours = 0, plain = 0;
  int32_t m = 12345;
  for (auto _ : state) {
    for (auto& r : readings) r.mantissa = m;
    // Varies the mantissa in sign and size: 12345, 46415, -15068, -45485. The remainder stays
    // within 99990 either way, so m lies between -139990 and 59990 and m * 7 cannot overflow.
    m = m * 7 % 99991 - 40000;
    const auto t0 = std::chrono::steady_clock::now();
    const int n = vq::formatSampleLine(line, vq::Language::German, local, 250, readings);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(line);
    // This one reading ends the first span and starts the second. The mantissas are set before t0,
    // so neither span includes them.
    const auto t1 = std::chrono::steady_clock::now();
    // The arguments must stay in step with the readings set up above: ports 1 to 4 are indices 0
    // to 3, with the same units, and 2026 prints as 26.
    const int f = std::snprintf(floor, sizeof floor,
                                "M %02d/%02d/%02d %02d:%02d:%02d %3d %1d %8.4e %4s %1d %8.4e %4s "
                                "%1d %8.4e %4s %1d %8.4e %4s\n",
                                local.month, local.day, local.year % 100, local.hour, local.minute,
                                local.second, 250, 1, double(readings[0].value()), "mV", 2,
                                double(readings[1].value()), "V", 3, double(readings[2].value()),
                                "KOHM", 4, double(readings[3].value()), "A");
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(floor);
    const auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    plain += std::chrono::duration<double>(t2 - t1).count();
    // Only the first span counts as the benchmark's time; the snprintf shows up in the counters
    // alone.
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["snprintf_ns"] = 1e9 * plain / double(state.iterations());
  // Both totals cover the same iterations, so no division by their number is needed; below 1 means
  // formatSampleLine was faster.
  state.counters["ratio"] = ours / plain;
}
BENCHMARK(BM_SampleLine)->UseManualTime();

}  // namespace
