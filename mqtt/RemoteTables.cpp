/*
 * Translates a remote station's data into the structures that local measurements use.
 * applyStationMeta clears ports and graphs and refills them from the meta, appendRemoteEntry puts
 * one sample or marker into the ring, and recordedValues converts an entry for a recording without
 * touching the tables. Port and graph numbers index the arrays directly, so they must be in range
 * already, as parseStationMeta ensures.
 */
#include "mqtt/RemoteTables.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/GraphDefinition.h"

namespace vq::mqtt {
namespace {

// A unit text of the meta (UTF-8) in the tables' Windows-1252, at most three characters; a
// character beyond Latin-1 shows as '?'.
void setUnitText(char (&out)[5], const std::string& utf8) {
  // At most three of the five bytes are written below, so the zeros end the text.
  std::memset(out, 0, sizeof out);
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size() && n < 3;) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The '?' stays for a stray or cut-off sequence, and for three-byte and four-byte characters,
    // whose length serves to skip them as one.
    unsigned code = '?';
    std::size_t length = 1;
    if (c < 0x80) {
      code = c;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      // The degree sign, bytes C2 B0, gives 0x80 | 0x30 = 0xB0 and is kept; the omega, CE A9,
      // gives 0x3A9 and becomes '?' below.
      code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      length = 2;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
    }
    // Latin-1 and Windows-1252 differ from 0x80 to 0x9F, so codes there cannot be copied over;
    // control characters go too.
    if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code > 0xFF) code = '?';
    out[n++] = static_cast<char>(code);
    i += length;
  }
}

// The base units that the published unit texts of a unit letter become (the letters' texts in
// the tables, docs/mqtt.md), back to the letter.
constexpr std::pair<const char*, const char*> kUnitLetters[] = {
    {"\u03A9", "O"}, {"Hz", "X"}, {"\u00B0C", "C"}, {"\u00B0F", "F"}, {"rpm", "P"}, {"psi", "s"},
};

}  // namespace

void applyStationMeta(const StationMeta& meta, Tables& tables) {
  for (int p = 0; p < kPortCount; ++p) {
    tables.ports[p].meterType = meter::None;
    tables.ports[p].countRange = 0;
  }
  for (const StationMeta::Port& port : meta.ports) {
    tables.ports[port.port].meterType = static_cast<int8_t>(port.meterType);
    tables.ports[port.port].countRange = countRangeOf(port.meterType);
  }
  for (GraphRecord& graph : tables.graphs) graph = GraphRecord{};
  for (const StationMeta::Graph& g : meta.graphs) {
    GraphRecord& graph = tables.graphs[g.graph];
    graph.slotFree = false;
    // A graph record takes three sources and two operations; the limits protect its arrays
    // whatever the lists hold.
    for (std::size_t k = 0; k < g.sources.size() && k < 3; ++k) {
      graph.source[k] = g.sources[k].port;
      graph.correctionOp[k] = g.sources[k].correctionOp;
      graph.correction[k] = g.sources[k].by;
    }
    for (std::size_t k = 0; k < g.operations.size() && k < 2; ++k)
      graph.operation[k] = g.operations[k];
    graph.colour = g.colour;
    setUnitText(graph.unitText, g.unit);
    updateGraphCounts(tables, g.graph);
  }
  tables.unitsDirty = true;
}

void appendRemoteEntry(const SampleRecord& entry, Tables& tables) {
  if (entry.kind == entry::Marker) {
    tables.ring.appendMarker(entry.time, entry.markerInterval());
    return;
  }
  SampleRecord& slot = tables.ring.beginSample();
  // The whole record is copied into the ring's slot before advance moves on.
  slot = entry;
  tables.ring.advance();
}

LineValues recordedValues(const RemoteEntry& entry) {
  LineValues out;
  for (int p = 0; p < kPortCount; ++p) {
    if (!entry.record.portValid[p]) continue;
    LineValue& v = out[p];
    v.valid = true;
    v.value = entry.record.portValue[p];
    const std::string& unit = entry.portUnits[p];
    const auto* letter = std::find_if(std::begin(kUnitLetters), std::end(kUnitLetters),
                                      [&unit](const auto& u) { return unit == u.first; });
    // The whole text must match: "rpm" becomes "P", while "mV" is not in the list and stays, cut
    // to three characters if longer.
    setUnitText(v.unitText, letter != std::end(kUnitLetters) ? letter->second : unit);
  }
  return out;
}

}  // namespace vq::mqtt
