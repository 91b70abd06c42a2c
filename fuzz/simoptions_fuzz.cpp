// The simulator's options come from the command line and the demo start: any text must parse to
// a clear error or to options whose frames can be built, for any frame number, without undefined
// behaviour (huge values, periods and counts meet float-to-int conversions and modulo steps).
//
// Input: arguments of velquor-sim separated by '\n'; the last 8 bytes, when there are more than
// 8, also give a frame number to build besides the first few.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/Decoder.h"
#include "core/Tables.h"
#include "sim/FrameSource.h"
#include "sim/SimCommandLine.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

void checkFrames(const vq::SimOptions& options, uint64_t extra) {
  const vq::FrameSource source(options);
  for (uint64_t n : {uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{1000}, extra}) {
    if (n == 0) continue;  // frame numbers count from 1
    const std::string frame = source.frameAt(n);
    require(!frame.empty());
    if (options.meterType <= vq::meter::Metrix45) require(frame.size() == 14);
    if (options.meterType == vq::meter::Vc506) require(frame.size() <= 30 && frame.back() == '\r');
    if (options.meterType == vq::meter::Gdm705) {
      require(frame.size() == 26 && frame.front() == 0x02 && frame.back() == 0x03);
    }
    const vq::Transmission tx = source.transmissionAt(n);
    require(tx.splitAt < tx.bytes.size() || (tx.splitAt == 0 && tx.bytes.empty()));
    // The frame as a reader hands it to the decoder.
    vq::Frame f{};
    const std::string body = options.meterType == vq::meter::Gdm705 ? frame.substr(1, 24) : frame;
    std::memcpy(f.data(), body.data(), body.size() < f.size() ? body.size() : f.size());
    const vq::Reading r = vq::decode(options.meterType, f, vq::countRangeOf(options.meterType));
    require(std::strlen(r.unitText) <= 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  uint64_t extra = 0;
  if (size > 8) std::memcpy(&extra, data + size - 8, sizeof extra);

  std::vector<std::string> args;
  std::size_t from = 0;
  while (from <= input.size() && args.size() < 16) {
    const std::size_t nl = input.find('\n', from);
    const std::size_t to = nl == std::string::npos ? input.size() : nl;
    args.push_back(input.substr(from, to - from));
    from = to + 1;
  }

  vq::SimCommandLine line;
  line.help = true;
  std::string error;
  if (!vq::parseSimCommandLine(args, line, error)) {
    require(!error.empty());
  } else {
    for (const vq::SimMeterArgument& m : line.meters) checkFrames(m.options, extra);
  }

  // Each argument also as a bare option text.
  for (const std::string& text : args) {
    vq::SimOptions options;
    options.delayMs = -12345;  // a value no parse produces: a failed parse must leave it
    error.clear();
    if (vq::parseSimOptions(text, options, error)) {
      require(options.meterType >= 1 && options.meterType <= 5);
      checkFrames(options, extra);
    } else {
      require(!error.empty() && options.delayMs == -12345);
    }
  }
  return 0;
}
