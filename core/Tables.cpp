/*
 * Sets up the measurement tables, removes one port's readings from the history, and looks up
 * powers of ten and unit texts. Removal only clears valid flags in the ring's slots, first the
 * port's and then those of the graphs fed by it; the ring is reset when no sample has a valid
 * graph value left. The two lookups touch no shared state.
 */
#include "core/Tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vq {

Tables::Tables() {
  // Without even the smallest ring the program cannot run.
  if (!ring.allocate(kStartCapacity)) std::exit(1);
}

void invalidatePort(Tables& tables, int port, int32_t updateRateMs, const SampleTime& now) {
  if (port < 0 || port >= kPortCount) return;
  SampleRing& ring = tables.ring;
  const int32_t count = ring.count();

  for (int32_t i = 0; i < count; ++i) ring.slot(i).portValid[port] = false;
  ring.contentsChanged();

  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = tables.graphs[g];
    if (graph.slotFree) continue;
    // One matching source of the three is enough. Unused sources hold 255 and can't match a port
    // of 0 to 3.
    if (std::find(std::begin(graph.source), std::end(graph.source), port) == std::end(graph.source))
      continue;
    for (int32_t i = 0; i < count; ++i) ring.slot(i).graphValid[g] = false;
  }

  // Port flags don't count here: samples with valid readings but no valid graph value still let
  // the ring be reset, as does an empty ring.
  for (int32_t k = 0; k < count; ++k) {
    const SampleRecord& record = ring.entry(k);
    if (record.kind != entry::Sample) continue;
    if (std::any_of(std::begin(record.graphValid), std::end(record.graphValid),
                    [](bool valid) { return valid; }))
      return;
  }
  ring.reset(updateRateMs, now);
}

namespace {

constexpr int32_t kPow10Min = -25;
constexpr int32_t kPow10Max = 20;

constexpr float kPow10Table[kPow10Max - kPow10Min + 1] = {
    1e-25f, 1e-24f, 1e-23f, 1e-22f, 1e-21f, 1e-20f, 1e-19f, 1e-18f, 1e-17f, 1e-16f, 1e-15f, 1e-14f,
    1e-13f, 1e-12f, 1e-11f, 1e-10f, 1e-9f,  1e-8f,  1e-7f,  1e-6f,  1e-5f,  1e-4f,  1e-3f,  1e-2f,
    1e-1f,  1e0f,   1e1f,   1e2f,   1e3f,   1e4f,   1e5f,   1e6f,   1e7f,   1e8f,   1e9f,   1e10f,
    1e11f,  1e12f,  1e13f,  1e14f,  1e15f,  1e16f,  1e17f,  1e18f,  1e19f,  1e20f,
};

}  // namespace

float pow10f(int32_t e) {
  if (e > kPow10Max) return 1e20f;
  if (e < kPow10Min) return 1e-26f;
  // The table starts at -25, so e = 0 reads index 25 and e = 20 the last, 45.
  return kPow10Table[e - kPow10Min];
}

namespace {

struct UnitName {
  char letter;
  const char* text;
};

// Windows-1252: octal 260 is the degree sign.
constexpr UnitName kUnitNames[] = {
    {'O', "OHM"}, {'X', "Hz"},  {'C', "\260C"}, {'^', "\260C"},
    {'%', "%RH"}, {'R', "%RH"}, {'P', "RPM"},   {'s', "psi"},
};

}  // namespace

void unitTextOfLetter(char letter, bool gdmFahrenheit, char out[5]) {
  const char* text = nullptr;
  // The octal escape ends after three digits; a hexadecimal one would take the F as a further
  // digit.
  if (letter == 'F') text = gdmFahrenheit ? "\260F" : "F";
  for (const UnitName& name : kUnitNames)
    if (name.letter == letter) text = name.text;
  if (text == nullptr) {
    out[0] = letter;  // also gives the empty text for letter 0
    out[1] = 0;
    return;
  }
  std::memcpy(out, text, std::strlen(text) + 1);  // every text has at most 3 characters
}

}  // namespace vq
