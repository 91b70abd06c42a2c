// Reads the input as a recording M lines in place and token by token, with values and with only
// the ports that have one, and traps when the ways differ in any result, value or offset.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/RecordingReader.h"
#include "platform/testing/MemoryFileSystem.h"

namespace {

std::string trace(const std::string& content, bool inPlace, vq::Language lang, bool values = true) {
  vq::platform::MemoryFileSystem files;
  files.setContent("f", content);
  auto file = files.openForReading("f").file;
  vq::RecordingReader reader;
  reader.attach(file.get());
  reader.setLanguage(lang);
  reader.setInPlaceSamples(inPlace);
  reader.setSampleValues(values);
  reader.restart(0);
  std::string out;
  for (;;) {
    const int c = reader.readChar();
    if (c == vq::kEndOfFile) break;
    out.push_back(static_cast<char>(c));
    if (c != 'M') {
      if (c != '\n') reader.skipLine();
      continue;
    }
    vq::SampleLine line;
    out.push_back(static_cast<char>(reader.readSample(line)));
    out.append(reinterpret_cast<const char*>(&line.time), sizeof line.time);
    for (int p = 0; p < vq::kPortCount; ++p) {
      out.push_back(line.valid[p] ? 1 : 0);
      if (line.valid[p] && values)
        out.append(reinterpret_cast<const char*>(&line.value[p]), sizeof(float));
    }
    const int64_t at = reader.charCount();
    out.append(reinterpret_cast<const char*>(&at), sizeof at);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  for (vq::Language lang : {vq::Language::English, vq::Language::German}) {
    if (trace(content, true, lang) != trace(content, false, lang)) __builtin_trap();
    if (trace(content, true, lang, false) != trace(content, false, lang, false)) __builtin_trap();
  }
  return 0;
}
