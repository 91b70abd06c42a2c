#pragma once
// Tables with a few active graphs and a ring of samples, for the bar, pointer and X-Y view tests.
// German is the catalogue's language, so value texts and labels carry a decimal comma.

#include <cstring>
#include <initializer_list>
#include <utility>

#include "core/Catalogue.h"
#include "core/Tables.h"
#include "platform/Canvas.h"

namespace vq::testing {

inline constexpr platform::Rgb kRed{255, 0, 0};
inline constexpr platform::Rgb kGreen{0, 255, 0};
inline constexpr platform::Rgb kBlue{0, 0, 255};
inline constexpr platform::Rgb kBlack{0, 0, 0};
inline constexpr platform::Rgb kWhite{255, 255, 255};

struct GraphViewFixture {
  Tables tables;
  Catalogue catalogue;

  GraphViewFixture() {
    catalogue.applyLanguage(Language::German);
    tables.ring.reset(1000, SampleTime{});
  }

  GraphRecord& addGraph(int g, int32_t colour, int32_t counts = 2000) {
    GraphRecord& graph = tables.graphs[g];
    graph.slotFree = false;
    graph.colour = colour;
    graph.displayCounts = counts;
    graph.sourceCounts = counts;
    std::strcpy(graph.unitText, "V");
    return graph;
  }

  // A sample in which the listed graphs are valid with the given values.
  void addSample(std::initializer_list<std::pair<int, float>> values) {
    SampleRecord& s = tables.ring.beginSample();
    s = SampleRecord{};
    s.kind = entry::Sample;
    for (const auto& [g, v] : values) {
      s.graphValue[g] = v;
      s.graphValid[g] = true;
    }
    tables.ring.advance();
  }

  void addMarker() {
    SampleRecord& s = tables.ring.beginSample();
    s = SampleRecord{};
    s.kind = entry::Marker;
    tables.ring.advance();
  }
};

}  // namespace vq::testing
