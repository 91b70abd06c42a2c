// Decoding cost per frame for each meter type; the evaluation decodes up to four frames per cycle.

#include <benchmark/benchmark.h>

#include <cstring>

#include "core/Decoder.h"
#include "core/Tables.h"

namespace {

// `size` must fit in the frame; the bytes after it stay zero.
vq::Frame frameOf(const char* bytes, size_t size) {
  vq::Frame f{};
  std::memcpy(f.data(), bytes, size);
  return f;
}

void decodeFrame(benchmark::State& state, int type, const vq::Frame& frame) {
  // Looked up before the loop, so its cost is not timed.
  const int32_t range = vq::countRangeOf(type);
  for (auto _ : state) {
    // A fresh copy passed through DoNotOptimize keeps the compiler from computing the decode once
    // for all iterations; the copy is timed too.
    vq::Frame f = frame;
    benchmark::DoNotOptimize(f);
    vq::Reading r = vq::decode(type, f, range);
    benchmark::DoNotOptimize(r);
  }
}

// Needs a literal, not a pointer: "AA-1.234mVD" has sizeof 12, so 11 bytes are copied.
#define VQ_FRAME(s) frameOf(s, sizeof(s) - 1)
BENCHMARK_CAPTURE(decodeFrame, Metrix35, vq::meter::Metrix35, VQ_FRAME("DC -1.234  mV\r"));
BENCHMARK_CAPTURE(decodeFrame, Metrix375, vq::meter::Metrix375, VQ_FRAME("OH  1.234MO  \r"));
BENCHMARK_CAPTURE(decodeFrame, Metrix45, vq::meter::Metrix45, VQ_FRAME("DC-1.2345mV \r"));
// The leading NUL is frame data; strlen would give 0 here.
BENCHMARK_CAPTURE(decodeFrame, Vc506, vq::meter::Vc506, VQ_FRAME("\0RES 12.34 kOhm\r"));
BENCHMARK_CAPTURE(decodeFrame, Gdm705, vq::meter::Gdm705, VQ_FRAME("AA-1.234mVD"));
#undef VQ_FRAME

}  // namespace
